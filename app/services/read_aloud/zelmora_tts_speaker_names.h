#pragma once

#include <QString>

// The labels of the synthesiser's speakers as the voice picker and the mini player show them.
namespace ZelmoraTtsSpeakerNames {

// The Kazakh label of a speaker code.
QString speakerDisplayName(const QString &code);
QString humanizeSpeakerSlug(const QString &slug);

} // namespace ZelmoraTtsSpeakerNames
