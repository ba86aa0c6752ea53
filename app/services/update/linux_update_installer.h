#pragma once

#include "app/services/update/update_installer.h"

// The Linux installer: the release is "Zelmora-<version>[-<build>].tar.gz" holding one top folder with
// bin/Zelmora and Resources/. It is checked and extracted with libarchive; a detached bash script waits for the
// application to quit, swaps the install folder for the release by two renames (through pkexec when the folder
// is not writable), relaunches bin/Zelmora and, on failure, restores the old folder and opens the updates folder.
class LinuxUpdateInstaller final : public UpdateInstaller {
public:
    // The programs the script runs; tests pass stand-ins.
    struct Programs {
        QString bash = QStringLiteral("/bin/bash");
        QString cp = QStringLiteral("/bin/cp");
        QString mv = QStringLiteral("/bin/mv");
        QString rm = QStringLiteral("/bin/rm");
        QString touch = QStringLiteral("/usr/bin/touch");
        QString kill = QStringLiteral("/bin/kill");
        QString sleep = QStringLiteral("/bin/sleep");
        QString pkexec = QStringLiteral("/usr/bin/pkexec");
        QString setsid = QStringLiteral("/usr/bin/setsid");
        QString xdgOpen = QStringLiteral("/usr/bin/xdg-open");
    };

    explicit LinuxUpdateInstaller(Context context);
    LinuxUpdateInstaller(Context context, Programs programs);

    // Extracts the release beside the archive, starts the script detached and quits the application after
    // 400 ms; false when the release or the install folder is unusable or the script could not be started.
    QCoro::Task<bool> installAndRelaunch(QString file) override;

    // The install folder of a program at "<folder>/bin/<name>" with "<folder>/Resources" beside its bin; none
    // otherwise.
    static std::optional<QString> installFolderOf(const QString &executablePath);
    // The release's top folder name when every entry is a file, folder or link inside one top folder (links
    // pointing inside it) and bin/Zelmora is among them; none otherwise. Reads the whole archive.
    static std::optional<QString> releaseTopFolder(const QString &archivePath);
    // Extracts the archive into the folder (refusing paths that climb out and writes through links); the
    // release's top folder inside it, or none.
    static std::optional<QString> extractRelease(const QString &archivePath, const QString &folder);
    // The installer script; its arguments are the release folder, the install folder, the application's pid and
    // the archive, which never enter a command string.
    static QString installerScript(const Programs &programs);

protected:
    QString platformWord() const override { return QStringLiteral("linux"); }
    QString fileSuffix() const override { return QStringLiteral(".tar.gz"); }
    bool platformCheck(const QString &file) const override;
    QString logTag() const override { return QStringLiteral("[LinuxUpdate]"); }

private:
    Programs m_programs;
};
