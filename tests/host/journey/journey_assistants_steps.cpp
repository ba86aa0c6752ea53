#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <gtest/gtest.h>

namespace journeySteps {

void visitAssistants(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    Q_UNUSED(journey);
    Q_UNUSED(backEnd);
    Q_UNUSED(catalogue);
}

} // namespace journeySteps
