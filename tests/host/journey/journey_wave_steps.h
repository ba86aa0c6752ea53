#pragma once

class BackendStandIn;
class JourneyDriver;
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

} // namespace journeySteps
