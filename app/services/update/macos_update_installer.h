#pragma once

#include "app/services/update/update_installer.h"

// The macOS installer: the release is a disk image that `hdiutil imageinfo` accepts; a detached bash script
// waits for the application to quit, copies the image's bundle beside the old one, swaps the two (asking for
// administrator rights through AppleScript when the folder is not writable) and reopens the application.
class MacosUpdateInstaller final : public UpdateInstaller {
public:
    // The programs the check and the script run; tests pass stand-ins.
    struct Programs {
        QString bash = QStringLiteral("/bin/bash");
        QString hdiutil = QStringLiteral("/usr/bin/hdiutil");
        QString ditto = QStringLiteral("/usr/bin/ditto");
        QString xattr = QStringLiteral("/usr/bin/xattr");
        QString osascript = QStringLiteral("/usr/bin/osascript");
        QString open = QStringLiteral("/usr/bin/open");
        QString kill = QStringLiteral("/bin/kill");
        QString mktemp = QStringLiteral("/usr/bin/mktemp");
    };

    explicit MacosUpdateInstaller(Context context);
    MacosUpdateInstaller(Context context, Programs programs);

    QCoro::Task<bool> installAndRelaunch(QString file) override;

    // The enclosing ".app" of an executable: ".../X.app/Contents/MacOS/X" gives ".../X.app"; none without one.
    static std::optional<QString> resolveAppBundlePath(const QString &executablePath);
    // The installer script; its arguments are the image, the bundle path and the application's pid, which never
    // enter a command string.
    static QString installerScript(const Programs &programs);

protected:
    QString platformWord() const override { return QStringLiteral("macos"); }
    QString fileSuffix() const override { return QStringLiteral(".dmg"); }
    bool platformCheck(const QString &file) const override;
    QString logTag() const override { return QStringLiteral("[MacUpdate]"); }

private:
    Programs m_programs;
};
