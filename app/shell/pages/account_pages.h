#pragma once

#include "app/models/account/legal_document_content.h"
#include "app/screens/account/auth_screen_dependencies.h"

class AppServices;
class LegalDocumentScreen;
class LoginScreen;
class RegisterScreen;

// The account pages, made from the owner: the sign-in and registration pages over the owner's user service, and
// the legal documents they link to.
namespace accountPages {

// The owner's user service and the session's clock, the real configuration loader, Google and Apple buttons over
// the desktop's Google sign-in and the platform's (absent) Sign in with Apple, and the registration and legal pages
// through the window's destinations.
AuthScreenDependencies authDependencies(AppServices &owner);

LoginScreen *makeLogin(AppServices &owner);
RegisterScreen *makeRegistration(AppServices &owner);
// The document with the desktop's browser for its links and the installed licence address.
LegalDocumentScreen *makeLegalDocument(LegalDocumentType type);

} // namespace accountPages
