/*
 * Installs a release in two halves: the running application checks and unpacks the archive, and a
 * detached bash script swaps folders once the application is gone. releaseTopFolder walks the
 * headers and decides whether the tree is acceptable; platformCheck uses that answer alone, while
 * extractRelease asks again before it writes anything. installAndRelaunch unpacks on a worker,
 * writes the text from installerScript beside the archive, starts it and only then quits. The
 * script polls the pid it was given up to 80 times, half a second apart, so the pid must be the
 * application's own.
 */
#include "app/services/update/linux_update_installer.h"

#include "app/services/update/installer_script_quoting.h"
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Positional arguments: the release folder, the install folder, the application's pid, the archive. Paths only
// ever reach programs as arguments, and the privileged step is a fixed program given them as arguments too.
constexpr auto kLinuxScript = R"SCRIPT(#!/bin/bash
set -u
RELEASE="$1"
INSTALL="$2"
APP_PID="$3"
ARCHIVE="${4:-}"
UPDATES_DIR="$(dirname "$0")"
exec >>"$UPDATES_DIR/zelmora_update.log" 2>&1
echo "=== Zelmora Linux update $(date) ==="
echo "RELEASE=$RELEASE"
echo "INSTALL=$INSTALL"
echo "APP_PID=$APP_PID"

CP=@CP@
MV=@MV@
RM=@RM@
PARENT_DIR="$(dirname "$INSTALL")"
STAGING="$PARENT_DIR/.zelmora_update.$$"
BACKUP="$INSTALL.old.$$"

fail() {
  echo "$1"
  if [ ! -e "$INSTALL" ] && [ -e "$BACKUP" ]; then "$MV" "$BACKUP" "$INSTALL"; fi
  "$RM" -rf "$STAGING" 2>/dev/null || true
  @XDG_OPEN@ "$UPDATES_DIR" >/dev/null 2>&1 || true
  exit 1
}

for _ in $(seq 1 80); do
  @KILL@ -0 "$APP_PID" 2>/dev/null || break
  @SLEEP@ 0.5
done
@SLEEP@ 1

# Copies the release beside the install folder, then swaps the two by renames within that folder, putting the
# old one back when the second rename fails and removing it when both succeed. Arguments: release, install, staging, backup, cp, mv, rm.
SWAP='set -u
"$7" -rf "$3" "$4" 2>/dev/null
"$5" -a "$1" "$3" || exit 1
if ! "$6" "$2" "$4"; then "$7" -rf "$3"; exit 1; fi
if "$6" "$3" "$2"; then "$7" -rf "$4"; exit 0; fi
"$6" "$4" "$2"
"$7" -rf "$3"
exit 1'

if @TOUCH@ "$PARENT_DIR/.zelmora_write_probe.$$" 2>/dev/null && "$RM" -f "$PARENT_DIR/.zelmora_write_probe.$$"; then
  /bin/bash -c "$SWAP" zelmora-update "$RELEASE" "$INSTALL" "$STAGING" "$BACKUP" "$CP" "$MV" "$RM" || fail "swap failed"
else
  echo "install folder not writable; requesting administrator privileges"
  @PKEXEC@ /bin/bash -c "$SWAP" zelmora-update "$RELEASE" "$INSTALL" "$STAGING" "$BACKUP" "$CP" "$MV" "$RM" \
    || fail "privileged swap failed"
fi

"$RM" -rf "$RELEASE" 2>/dev/null || true
rmdir "$(dirname "$RELEASE")" 2>/dev/null || true
if [ -n "$ARCHIVE" ]; then "$RM" -f "$ARCHIVE"; fi
@SETSID@ -f "$INSTALL/bin/Zelmora" </dev/null >/dev/null 2>&1 || echo "relaunch failed"
"$RM" -f "$0"
exit 0
)SCRIPT";

// Owns a libarchive read handle, so the many early returns below cannot leak it. It must not be
// copied: both copies would free the same handle.
struct ArchiveReader {
    archive *handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
};

// Owns the handle that writes entries to disk, under the same no-copy rule. Freeing also closes an
// open writer, but the destructor drops the result, which is why extractRelease closes explicitly
// first.
struct ArchiveWriter {
    archive *handle = archive_write_disk_new();
    ~ArchiveWriter() { archive_write_free(handle); }
};

// Only gzip and tar are enabled, and that has to happen before the open. Another archive format is
// refused here or at the first header read. The handle must be fresh, so each pass over an archive
// needs its own reader.
bool openArchive(archive *reader, const QString &path)
{
    archive_read_support_filter_gzip(reader);
    archive_read_support_format_tar(reader);
    return archive_read_open_filename(reader, QFile::encodeName(path).constData(), 64 * 1024) == ARCHIVE_OK;
}

// The entry name as components, without a leading "./"; none when it is absolute or climbs.
std::optional<QStringList> safeComponents(const char *name)
{
    // libarchive returns null when a name is absent or cannot be given as UTF-8; such an entry
    // counts as unusable.
    if (!name)
        return std::nullopt;
    QString path = QString::fromUtf8(name);
    // One leading "./" is dropped, so "./top/bin/Zelmora" gives top, bin, Zelmora. An entry that
    // is just "./" becomes empty and is refused by the next check, and with it the whole archive.
    if (path.startsWith(u"./"_s))
        path.remove(0, 2);
    if (path.isEmpty() || path.startsWith(u'/'))
        return std::nullopt;
    // Skipping empty parts makes "top/bin/" and "top//bin" equal to "top/bin", so callers can
    // compare component counts.
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Any ".." refuses the name, even in "top/a/../b", which would end up inside. Callers can
    // therefore join the parts under a folder without resolving them.
    for (const QString &part : parts) {
        if (part == u".."_s)
            return std::nullopt;
    }
    // Remaining "." parts carry no meaning and would upset the counts. A name made only of dots,
    // such as "././.", ends up empty and is refused.
    parts.removeAll(u"."_s);
    if (parts.isEmpty())
        return std::nullopt;
    return parts;
}

// Whether a link target, relative to the link's folder, stays inside the top folder.
bool linkStaysInside(const QStringList &linkParts, const char *target)
{
    if (!target)
        return false;
    const QString text = QString::fromUtf8(target);
    if (text.isEmpty() || text.startsWith(u'/'))
        return false;
    // For the link top/lib/a the count starts at 2. Target "../bin/x" goes 1, 2, 3 and passes;
    // "../../etc" goes 1, 0 and is refused.
    qsizetype depth = linkParts.size() - 1; // components below the top folder's parent, the link's own folder
    for (const QString &part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".."_s)
            --depth;
        else if (part != u"."_s)
            ++depth;
        // Tested after every step, not just at the end, so a target that leaves the top folder and
        // comes back, like "../../top/bin" from top/lib, is refused as well.
        if (depth < 1)
            return false;
    }
    return true;
}

} // namespace

LinuxUpdateInstaller::LinuxUpdateInstaller(Context context)
    : LinuxUpdateInstaller(std::move(context), Programs())
{
}

// Binds the installer to the real process. The quit function only schedules the exit, which lets
// installAndRelaunch return true to its caller before the event loop ends.
LinuxUpdateInstaller::LinuxUpdateInstaller(Context context, Programs programs)
    : LinuxUpdateInstaller(std::move(context), std::move(programs),
          Application {
              .executablePath = [] { return QCoreApplication::applicationFilePath(); },
              .startDetached = [](const QString &program,
                                   const QStringList &arguments) { return QProcess::startDetached(program, arguments); },
              .quit = [] { QTimer::singleShot(400, qApp, [] { QCoreApplication::exit(0); }); },
          })
{
}

// The other two constructors end up here. All three functions in the application argument must be
// set, because installAndRelaunch calls them without testing for an empty one.
LinuxUpdateInstaller::LinuxUpdateInstaller(Context context, Programs programs, Application application)
    : UpdateInstaller(std::move(context))
    , m_programs(std::move(programs))
    , m_application(std::move(application))
{
}

// Fills the template by plain text replacement, so a new placeholder in the script needs its own
// line here or bash sees it literally. The SWAP text is a single-quoted string inside the script
// and gets cp, mv and rm as its arguments 5 to 7; keep placeholders out of it.
QString LinuxUpdateInstaller::installerScript(const Programs &programs)
{
    QString script = QString::fromUtf8(kLinuxScript);
    script.replace(u"@CP@"_s, shellQuoted(programs.cp));
    script.replace(u"@MV@"_s, shellQuoted(programs.mv));
    script.replace(u"@RM@"_s, shellQuoted(programs.rm));
    script.replace(u"@TOUCH@"_s, shellQuoted(programs.touch));
    script.replace(u"@KILL@"_s, shellQuoted(programs.kill));
    script.replace(u"@SLEEP@"_s, shellQuoted(programs.sleep));
    script.replace(u"@PKEXEC@"_s, shellQuoted(programs.pkexec));
    script.replace(u"@SETSID@"_s, shellQuoted(programs.setsid));
    script.replace(u"@XDG_OPEN@"_s, shellQuoted(programs.xdgOpen));
    return script;
}

std::optional<QString> LinuxUpdateInstaller::installFolderOf(const QString &executablePath)
{
    const QFileInfo program(executablePath);
    const QDir bin = program.dir();
    if (bin.dirName() != u"bin"_s)
        return std::nullopt;
    // Takes the parent of bin: "/opt/Zelmora/bin/Zelmora" gives "/opt/Zelmora". The folder
    // returned here is the one the script later renames away, hence the checks on its contents
    // that follow.
    const QString folder = QFileInfo(bin.absolutePath()).path();
    if (!QFileInfo(folder + u"/Resources"_s).isDir() || !QFileInfo(folder + u'/' + kReleaseMarker).isFile())
        return std::nullopt;
    return folder;
}

std::optional<QString> LinuxUpdateInstaller::releaseTopFolder(const QString &archivePath)
{
    ArchiveReader reader;
    if (!openArchive(reader.handle, archivePath))
        return std::nullopt;
    std::optional<QString> top;
    bool hasProgram = false;
    bool hasMarker = false;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    // The loop stops at any status other than ARCHIVE_OK, a libarchive warning included; the test
    // after the loop then accepts nothing but a regular end of archive.
    while ((status = archive_read_next_header(reader.handle, &entry)) == ARCHIVE_OK) {
        const std::optional<QStringList> parts = safeComponents(archive_entry_pathname_utf8(entry));
        if (!parts)
            return std::nullopt;
        // The first entry sets the top folder and each later one must start with the same
        // component, so a second top-level file or folder refuses the archive.
        if (!top)
            top = parts->front();
        else if (*top != parts->front())
            return std::nullopt;
        const mode_t type = archive_entry_filetype(entry);
        // A hard link in a tar names its target from the archive root, so the target is checked
        // like an entry name. A symbolic link is relative to its own folder and needs the depth
        // count instead.
        if (const char *hardlink = archive_entry_hardlink_utf8(entry)) {
            const std::optional<QStringList> target = safeComponents(hardlink);
            if (!target || target->front() != *top)
                return std::nullopt;
        } else if (type == AE_IFLNK) {
            if (!linkStaysInside(*parts, archive_entry_symlink_utf8(entry)))
                return std::nullopt;
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            // Devices, pipes and sockets have no place in a release.
            return std::nullopt;
        }
        // The exact component count matters: top/bin/Zelmora qualifies, top/x/bin/Zelmora does
        // not. A symbolic link in that place does not count as the program.
        if (type == AE_IFREG && parts->size() == 3 && parts->at(1) == u"bin"_s && parts->at(2) == u"Zelmora"_s)
            hasProgram = true;
        if (type == AE_IFREG && parts->size() == 2 && parts->at(1) == kReleaseMarker)
            hasMarker = true;
    }
    if (status != ARCHIVE_EOF || !hasProgram || !hasMarker)
        return std::nullopt;
    return top;
}

// The full check runs first, so an unacceptable entry near the end is found before anything is
// written. A later failure can still leave a partly filled folder, which the caller has to remove.
std::optional<QString> LinuxUpdateInstaller::extractRelease(const QString &archivePath, const QString &folder)
{
    const std::optional<QString> top = releaseTopFolder(archivePath);
    if (!top)
        return std::nullopt;
    // A libarchive reader only moves forward, so the extraction opens the archive a second time.
    ArchiveReader reader;
    ArchiveWriter writer;
    if (!openArchive(reader.handle, archivePath))
        return std::nullopt;
    // Names were checked above and are put under the folder here, so they are absolute by design.
    archive_write_disk_set_options(writer.handle,
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT
            | ARCHIVE_EXTRACT_UNLINK);
    const QString prefix = QDir(folder).absolutePath() + u'/';
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.handle, &entry)) == ARCHIVE_OK) {
        const std::optional<QStringList> parts = safeComponents(archive_entry_pathname_utf8(entry));
        if (!parts)
            return std::nullopt;
        // The rewritten name must be set before the header is written, since that call creates the
        // file.
        archive_entry_copy_pathname(entry, QFile::encodeName(prefix + parts->join(u'/')).constData());
        if (const char *hardlink = archive_entry_hardlink_utf8(entry)) {
            const std::optional<QStringList> target = safeComponents(hardlink);
            if (!target)
                return std::nullopt;
            // Hard link targets get the same prefix; otherwise they would be looked up from the
            // process's current directory. Symbolic link targets stay as they are, being relative
            // to the link.
            archive_entry_copy_hardlink(entry, QFile::encodeName(prefix + target->join(u'/')).constData());
        }
        if (archive_write_header(writer.handle, entry) != ARCHIVE_OK)
            return std::nullopt;
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        // Blocks carry their offset, which keeps holes in sparse files. An entry without data,
        // such as a folder, reports the end at once.
        while ((read = archive_read_data_block(reader.handle, &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer.handle, block, size, offset) != ARCHIVE_OK)
                return std::nullopt;
        }
        if (read != ARCHIVE_EOF || archive_write_finish_entry(writer.handle) != ARCHIVE_OK)
            return std::nullopt;
    }
    // Closing applies the folder times and permissions that libarchive holds back until all
    // entries are written, so a failure here still fails the extraction.
    if (status != ARCHIVE_EOF || archive_write_close(writer.handle) != ARCHIVE_OK)
        return std::nullopt;
    return prefix + *top;
}

bool LinuxUpdateInstaller::platformCheck(const QString &file) const
{
    if (releaseTopFolder(file))
        return true;
    qWarning().noquote() << u"[LinuxUpdate] release archive refused: "_s + file;
    return false;
}

// True means that the script was started, not that the update succeeded; by the time the folders
// are swapped this process should be gone. The path is taken by value because the coroutine
// suspends during unpacking.
QCoro::Task<bool> LinuxUpdateInstaller::installAndRelaunch(QString file)
{
    const QFileInfo archiveInfo(file);
    if (!archiveInfo.isFile())
        co_return false;
    // The canonical path follows symbolic links, so a start through a link in another folder still
    // leads to the real install folder.
    const std::optional<QString> install
        = installFolderOf(QFileInfo(m_application.executablePath()).canonicalFilePath());
    if (!install) {
        qWarning().noquote() << u"[LinuxUpdate] could not resolve the install folder"_s;
        co_return false;
    }
    const QString updates = archiveInfo.absolutePath();
    const QString extracted = updates + u"/release"_s;
    // Unpacking a whole release takes seconds: a worker does it, the window keeps drawing.
    QCoro::Task<std::optional<QString>> unpacking = threadHandOff::run([file, extracted]() -> std::optional<QString> {
        // Leftovers of an earlier attempt would otherwise be mixed into the new release.
        QDir(extracted).removeRecursively();
        if (!QDir().mkpath(extracted)) {
            qWarning().noquote() << u"[LinuxUpdate] failed to start installer: cannot make "_s + extracted;
            return std::nullopt;
        }
        const std::optional<QString> top = extractRelease(file, extracted);
        if (!top) {
            qWarning().noquote() << u"[LinuxUpdate] failed to start installer: the release could not be extracted"_s;
            QDir(extracted).removeRecursively();
        }
        return top;
    });
    const std::optional<QString> release = co_await unpacking;
    if (!release)
        co_return false;
    const QString scriptPath
        = updates + u"/zelmora_update_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()) + u".sh"_s;
    QFile script(scriptPath);
    const QByteArray text = installerScript(m_programs).toUtf8();
    // Writes are buffered, so a full disk may only show at the flush. Checking both keeps bash
    // from being given a cut-off script.
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) || script.write(text) != text.size()
        || !script.flush()) {
        qWarning().noquote() << u"[LinuxUpdate] failed to start installer: "_s + script.errorString();
        co_return false;
    }
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The application's own pid: a shell's parent could be a wrapper that ends before the application does.
    const QString pid = QString::number(::getpid());
    // The order must match the script's positional arguments: $1 release, $2 install folder, $3
    // pid, $4 archive. When the start fails, the application keeps running.
    if (!m_application.startDetached(m_programs.bash, {scriptPath, *release, *install, pid, file})) {
        qWarning().noquote() << u"[LinuxUpdate] failed to start installer: could not start bash"_s;
        co_return false;
    }
    m_application.quit();
    co_return true;
}
