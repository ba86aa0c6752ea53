#pragma once

#include "app/screens/home/home_page.h"

// The home page's AI tab: the hub over its own user service and AI clients, the process's Downloads saver and
// image client, the program's file dialogs and the sign-in page; the tab's pieces and voice notes inside. Started
// once made.
QWidget *makeAiHubTab(HomePage::AiHubTabInputs inputs);
