#pragma once

#include <QString>

class BackendStandIn;
class JourneyDriver;
class QWidget;
class StandInCatalogue;

// Steps of the journey through the screens a signed-in reader reaches beyond books and articles, run in the run
// with the server, from the home page and back to it. Each begins its own steps and fails through gtest.
namespace journeySteps {

// The voice secretary and the AI hub.
void visitAssistants(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue);
// Songs, the media hub and its watch screens, dubbing.
void visitMedia(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue);
// Courses and lessons, the article editor, book export and editing.
void visitLearningAndWriting(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue);

// Signs in from the profile tab, which offers it.
void signIn(JourneyDriver &journey, const QString &username, const QString &password);
// A shown paragraph segment of the reader with some length of text, by its object name; empty when none.
QString longParagraphSegment(JourneyDriver &journey);
void doubleClick(QWidget *widget);

} // namespace journeySteps
