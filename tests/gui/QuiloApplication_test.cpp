// How the desktop knows the application: the names that match its windows
// to the desktop entry the installer writes (quillon-quilo.desktop, whose
// StartupWMClass is quilo).
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "app/QuiloApplication.h"

using namespace quilo;

namespace {

TEST(DesktopIdentity, TheWindowsCarryTheEntrysNameAndClass) {
    ApplyDesktopIdentity();
    // The Wayland app id: the entry's file name without ".desktop".
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "quillon-quilo");
    // The X11 window class.
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "quilo");
}

}  // namespace
