/*
 * Checks a disk image with hdiutil and leaves the whole installation to a detached bash script.
 * installAndRelaunch finds the running bundle, writes the script beside the image, starts it and
 * schedules the exit. Nothing is mounted or copied before the script has waited for the process to
 * end. The script first copies the new bundle beside the old one and only then renames, so a
 * failed copy leaves the old bundle in place; if the plain swap fails, it tries again with
 * administrator rights.
 */
#include "app/services/update/macos_update_installer.h"

#include "app/services/update/installer_script_quoting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Positional arguments: the image, the bundle path, the application's pid. Paths only ever reach programs as
// arguments; the privileged step quotes each with AppleScript's "quoted form of".
constexpr auto kMacosScript = R"SCRIPT(#!/bin/bash
set -u
DMG="$1"
APP_BUNDLE="$2"
APP_PID="$3"
exec >>"${TMPDIR:-/tmp}/zelmora_update.log" 2>&1
echo "=== Zelmora macOS update $(date) ==="
echo "DMG=$DMG"
echo "APP_BUNDLE=$APP_BUNDLE"
echo "APP_PID=$APP_PID"

open_dmg() { @OPEN@ "$DMG" || true; }

for _ in $(seq 1 80); do
  @KILL@ -0 "$APP_PID" 2>/dev/null || break
  sleep 0.5
done
sleep 1

MOUNT_DIR="$(@MKTEMP@ -d /tmp/zelmora_mnt.XXXXXX)" || { echo "mktemp failed"; open_dmg; exit 1; }
if ! @HDIUTIL@ attach -nobrowse -noverify -noautoopen -mountpoint "$MOUNT_DIR" "$DMG"; then
  echo "hdiutil attach failed"
  rmdir "$MOUNT_DIR" 2>/dev/null || true
  open_dmg
  exit 1
fi
cleanup_mount() {
  @HDIUTIL@ detach "$MOUNT_DIR" -force >/dev/null 2>&1 || true
  rm -rf "$MOUNT_DIR" 2>/dev/null || true
}

NEW_APP="$(find "$MOUNT_DIR" -mindepth 1 -maxdepth 1 -type d -name '*.app' -print -quit)"
if [ -z "$NEW_APP" ]; then
  echo "no .app found in dmg"
  cleanup_mount
  open_dmg
  exit 1
fi

PARENT_DIR="$(dirname "$APP_BUNDLE")"
STAGING="$PARENT_DIR/.zelmora_update.$$"
BACKUP="$APP_BUNDLE.old.$$"
rm -rf "$STAGING" 2>/dev/null || true
if ! @DITTO@ "$NEW_APP" "$STAGING"; then
  echo "ditto failed"
  cleanup_mount
  open_dmg
  exit 1
fi
@XATTR@ -dr com.apple.quarantine "$STAGING" 2>/dev/null || true

swap_unprivileged() {
  rm -rf "$BACKUP" 2>/dev/null || true
  mv "$APP_BUNDLE" "$BACKUP" || return 1
  if mv "$STAGING" "$APP_BUNDLE"; then
    rm -rf "$BACKUP"
    return 0
  fi
  mv "$BACKUP" "$APP_BUNDLE"
  return 1
}

if ! swap_unprivileged; then
  echo "unprivileged swap failed; requesting administrator privileges"
  if ! @OSASCRIPT@ - "$APP_BUNDLE" "$BACKUP" "$STAGING" <<'APPLESCRIPT'
on run argv
  set appBundle to quoted form of (item 1 of argv)
  set backupPath to quoted form of (item 2 of argv)
  set stagingPath to quoted form of (item 3 of argv)
  do shell script "rm -rf " & backupPath & " && mv " & appBundle & " " & backupPath & " && mv " & stagingPath & " " & appBundle & " && rm -rf " & backupPath with administrator privileges
end run
APPLESCRIPT
  then
    echo "admin swap failed; restoring"
    # Only into an empty place: a move onto an existing bundle would nest the backup inside it.
    if [ ! -e "$APP_BUNDLE" ]; then mv "$BACKUP" "$APP_BUNDLE"; fi
    rm -rf "$STAGING" 2>/dev/null || true
    cleanup_mount
    open_dmg
    exit 1
  fi
fi

cleanup_mount
rm -f "$DMG"
@OPEN@ "$APP_BUNDLE" || true
rm -f "$0"
exit 0
)SCRIPT";

} // namespace

MacosUpdateInstaller::MacosUpdateInstaller(Context context)
    : MacosUpdateInstaller(std::move(context), Programs())
{
}

MacosUpdateInstaller::MacosUpdateInstaller(Context context, Programs programs)
    : UpdateInstaller(std::move(context))
    , m_programs(std::move(programs))
{
}

// Each placeholder in the script needs a replacement here. Only the tools listed in Programs are
// fixed this way: the script finds rm, mv, find, dirname and sleep through PATH. The bash entry is
// not part of the text, as installAndRelaunch uses it to start the script.
QString MacosUpdateInstaller::installerScript(const Programs &programs)
{
    QString script = QString::fromUtf8(kMacosScript);
    script.replace(u"@OPEN@"_s, shellQuoted(programs.open));
    script.replace(u"@KILL@"_s, shellQuoted(programs.kill));
    script.replace(u"@MKTEMP@"_s, shellQuoted(programs.mktemp));
    script.replace(u"@HDIUTIL@"_s, shellQuoted(programs.hdiutil));
    script.replace(u"@DITTO@"_s, shellQuoted(programs.ditto));
    script.replace(u"@XATTR@"_s, shellQuoted(programs.xattr));
    script.replace(u"@OSASCRIPT@"_s, shellQuoted(programs.osascript));
    return script;
}

std::optional<QString> MacosUpdateInstaller::resolveAppBundlePath(const QString &executablePath)
{
    // Works on the text alone and never looks at the disk. An absolute path splits into an empty
    // first part, which puts the leading slash back when the parts are joined.
    const QStringList parts = executablePath.split(u'/');
    // Searching from the end finds the innermost bundle: for
    // "/A/X.app/Contents/Y.app/Contents/MacOS/Y" the result is "/A/X.app/Contents/Y.app".
    for (qsizetype index = parts.size() - 1; index >= 0; --index) {
        if (parts.at(index).endsWith(u".app"_s))
            return parts.mid(0, index + 1).join(u'/');
    }
    return std::nullopt;
}

// Blocks the calling thread until hdiutil ends, with no time limit, so it does not belong on the
// window's thread; the base class's download runs it on a worker.
bool MacosUpdateInstaller::platformCheck(const QString &file) const
{
    QProcess process;
    process.start(m_programs.hdiutil, {u"imageinfo"_s, file});
    // A program that could not be started and one that crashed both land here. In either case the
    // exit code would say nothing about the image.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        qWarning().noquote() << u"[MacUpdate] dmg validation failed: "_s + process.errorString();
        return false;
    }
    // A non-zero exit code is hdiutil's refusal of the image; it gives false without a log line
    // here.
    return process.exitCode() == 0;
}

// There is no co_await in the body, so it runs through without suspending. True means that the
// script was started, while the result of the swap reaches only the script's log.
QCoro::Task<bool> MacosUpdateInstaller::installAndRelaunch(QString file)
{
    if (!QFileInfo(file).isFile())
        co_return false;
    // Links are resolved first, so the search for ".app" sees the real location of the executable.
    // A program that runs outside a bundle stops here, before any file is written.
    const std::optional<QString> bundle
        = resolveAppBundlePath(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    if (!bundle) {
        qWarning().noquote() << u"[MacUpdate] could not resolve app bundle path"_s;
        co_return false;
    }
    // The time in milliseconds keeps the name apart from scripts of earlier attempts. A script
    // that succeeds deletes itself and the image.
    const QString scriptPath = QFileInfo(file).absolutePath() + u"/zelmora_update_"_s
        + QString::number(QDateTime::currentMSecsSinceEpoch()) + u".sh"_s;
    QFile script(scriptPath);
    const QByteArray text = installerScript(m_programs).toUtf8();
    // The flush brings out write errors still held in the buffer, so bash is not started on an
    // incomplete script.
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) || script.write(text) != text.size()
        || !script.flush()) {
        qWarning().noquote() << u"[MacUpdate] failed to start installer: "_s + script.errorString();
        co_return false;
    }
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The application's own pid: a shell's parent could be a wrapper that ends before the application does.
    const QString pid = QString::number(::getpid());
    // The order must match the script: $1 image, $2 bundle, $3 pid.
    if (!QProcess::startDetached(m_programs.bash, {scriptPath, file, *bundle, pid})) {
        qWarning().noquote() << u"[MacUpdate] failed to start installer: could not start bash"_s;
        co_return false;
    }
    // Reached only after a successful start, so a failure leaves the application open. The delay
    // gives the caller time to receive the result.
    QTimer::singleShot(400, qApp, [] { QCoreApplication::exit(0); });
    co_return true;
}
