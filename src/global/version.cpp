/*
 * Builds the version caption from the four build-time version numbers in tilo_version.h.
 */
#include "global/version.h"

#include "tilo_version.h"

QString VersionString()
{
    return QStringLiteral("Tilo %1.%2.%3.%4")
        .arg(TILO_VERSION_MAJOR)
        .arg(TILO_VERSION_MINOR)
        .arg(TILO_VERSION_PATCH)
        .arg(TILO_VERSION_TWEAK);
}
