#pragma once

#include <QString>

// The folders App and the host share. One definition for both sides: a folder that App names and the host checks
// (the synthesis models folder, the bundled assets) must be the same folder for each.
namespace ApplicationPaths {
// The per-user application support folder (the application's data location), created when missing, with symbolic
// links resolved; empty when the platform has none.
QString supportDirectory();
// The program's own documents folder ("documents" in the support folder), created when missing: the local box
// store, its lock, the cache box and the dubbing tasks' work live there, never in the person's Documents, which
// holds only what is made for the person. Empty when the platform has no support folder.
QString documentsDirectory();

// The folder the bundled assets live in under their keys ("assets/..."): <program folder>/../Resources, unless set.
QString assetRoot();
// Points assetRoot elsewhere (other layouts, tests); an empty folder restores the default.
void setAssetRoot(const QString &folder);
// The file of a bundled asset key such as "assets/offline/tts/model.vspl"; empty when it does not exist.
QString assetFile(const QString &key);
} // namespace ApplicationPaths
