#pragma once

#include "tools/stand_in/stand_in_content_fault.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class BackendStandIn;
class JourneyDriver;
class StandInCatalogue;

// A family of the back end's routes, as the program meets it: the paths whose answers a round spoils, how a reader
// gets the program to ask for them from the home page, and what its page shows when the answers were good.
struct HostileFamily {
    QString name;
    // Answers to requests whose path starts with one of these are spoiled.
    QStringList prefixes;
    // Goes from the home page to the family's page, making the program ask; stops where a step's widget never
    // shows (a spoiled list may hold nothing to tap).
    std::function<void(JourneyDriver &)> visit;
    // Object names (or their starts) of what the page shows of good answers.
    QStringList content;
    // The faults its rounds send, in order; none named: every one.
    QList<StandInContentFault> kinds;
};

namespace hostileFamilies {

// Serves that many more books, copies of one of the catalogue's under ids of their own, for rounds that each
// download a book the device does not have yet; returns their ids.
QStringList addBooks(BackendStandIn &backEnd, const StandInCatalogue &catalogue, int count);

// The families of a reader's books, articles, account and support chat; `fresh`: books not on the device.
std::vector<HostileFamily> reading(const QStringList &fresh);
// Songs, the media hub and courses.
std::vector<HostileFamily> media();
// The AI assistant, book translation and dubbing.
std::vector<HostileFamily> assistants();

// Signs in as the stand-in's reader through the profile page.
void signIn(JourneyDriver &journey);

// A tap on the shown widget of that name (scrolled into view), waited for a short while; false when it never
// showed.
bool tapIfShown(JourneyDriver &journey, const QString &objectName);

} // namespace hostileFamilies
