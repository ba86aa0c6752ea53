# Sources are gathered by folder so that adding a file needs no edit here.
function(zelmora_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(ZELMORA_QT_PCH
  <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QVariant>
  <QtCore/QDateTime> <QtCore/QFile> <QtCore/QDir>
  <functional> <memory> <optional> <string> <vector> <map> <chrono>)
