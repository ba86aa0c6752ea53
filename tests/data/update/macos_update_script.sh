#!/bin/bash
set -u
DMG="$1"
APP_BUNDLE="$2"
APP_PID="$3"
exec >>"${TMPDIR:-/tmp}/zelmora_update.log" 2>&1
echo "=== Zelmora macOS update $(date) ==="
echo "DMG=$DMG"
echo "APP_BUNDLE=$APP_BUNDLE"
echo "APP_PID=$APP_PID"

open_dmg() { '/usr/bin/open' "$DMG" || true; }

for _ in $(seq 1 80); do
  '/bin/kill' -0 "$APP_PID" 2>/dev/null || break
  sleep 0.5
done
sleep 1

MOUNT_DIR="$('/usr/bin/mktemp' -d /tmp/zelmora_mnt.XXXXXX)" || { echo "mktemp failed"; open_dmg; exit 1; }
if ! '/usr/bin/hdiutil' attach -nobrowse -noverify -noautoopen -mountpoint "$MOUNT_DIR" "$DMG"; then
  echo "hdiutil attach failed"
  rmdir "$MOUNT_DIR" 2>/dev/null || true
  open_dmg
  exit 1
fi
cleanup_mount() {
  '/usr/bin/hdiutil' detach "$MOUNT_DIR" -force >/dev/null 2>&1 || true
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
if ! '/usr/bin/ditto' "$NEW_APP" "$STAGING"; then
  echo "ditto failed"
  cleanup_mount
  open_dmg
  exit 1
fi
'/usr/bin/xattr' -dr com.apple.quarantine "$STAGING" 2>/dev/null || true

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
  if ! '/usr/bin/osascript' - "$APP_BUNDLE" "$BACKUP" "$STAGING" <<'APPLESCRIPT'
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
'/usr/bin/open' "$APP_BUNDLE" || true
rm -f "$0"
exit 0
