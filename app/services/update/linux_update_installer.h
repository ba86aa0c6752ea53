#pragma once

#include "app/services/update/update_installer.h"

#include <functional>

// The Linux installer: the release is "Zelmora-<version>[-<build>].tar.gz" holding one top folder with
// bin/Zelmora, Resources/ and the release marker that scripts/package writes. It is checked and extracted with libarchive; a detached bash script waits for the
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

    // The file at the top of a release, and so of an installed folder, that marks it as one: a build tree also
    // holds bin/ and Resources/ but is never swapped.
    static inline const QString kReleaseMarker = QStringLiteral(".zelmora-release");

    // Where the running program lies, how the script is started and how the program quits; tests stand in for
    // the process around the installer.
    struct Application {
        std::function<QString()> executablePath;
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        std::function<void()> quit;
    };

    explicit LinuxUpdateInstaller(Context context);
    LinuxUpdateInstaller(Context context, Programs programs);
    LinuxUpdateInstaller(Context context, Programs programs, Application application);

    // Extracts the release beside the archive, starts the script detached and quits the application after
    // 400 ms; false when the release or the install folder is unusable or the script could not be started.
    QCoro::Task<bool> installAndRelaunch(QString file) override;

    // The install folder of a program at "<folder>/bin/<name>" with "<folder>/Resources" beside its bin and the
    // release marker in it; none otherwise.
    static std::optional<QString> installFolderOf(const QString &executablePath);
    // The release's top folder name when every entry is a file, folder or link inside one top folder (links
    // pointing inside it) and bin/Zelmora and the release marker are among them; none otherwise. Reads the whole
    // archive.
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
    Application m_application;
};
