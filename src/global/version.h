#pragma once

#include <QString>

// "Tilo " + major.minor.release.build of this build.
QString VersionString();
