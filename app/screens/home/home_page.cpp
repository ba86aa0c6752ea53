#include "app/screens/home/home_page.h"

#include "app/screens/account/sign_in_page.h"
#include "app/theme/theme_role.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HomePage::HomePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homePage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("Zelmora"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    // The way in until the profile tab takes it over.
    auto *signIn = new QPushButton(AuthTexts::homeSignIn, this);
    signIn->setObjectName(QStringLiteral("home-sign-in"));
    signIn->setMinimumHeight(44);
    setThemeRole(signIn, ThemeRole::OutlinedButton);
    connect(signIn, &QPushButton::clicked, this, [this] { m_signIn.emplace(openSignInPage(this)); });
    layout->addWidget(signIn, 0, Qt::AlignHCenter);
    layout->addStretch();
}
