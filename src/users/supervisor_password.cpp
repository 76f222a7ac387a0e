/*
 * Checks a new supervisor password against its confirmation and writes its hash to [PARAM]
 * SUPERVISOR_HASH of the settings file. The hash is copied into the settings in memory only after
 * the file is saved.
 */
#include "users/supervisor_password.h"

#include "global/ini_file.h"
#include "global/messages.h"
#include "global/settings.h"
#include "users/login.h"

QString CheckNewSupervisorPassword(const QString &password, const QString &confirmation)
{
    // The mismatch is tested first: "ABCDE" against "ABCDF" gets the difference message, not the
    // length one.
    if (password != confirmation)
        return QStringLiteral("Les mots de passe sont différents !");
    if (password.size() < kSupervisorPasswordMin || password.size() > kSupervisorPasswordMax)
        return QStringLiteral("Le mot de passe doit compter de %1 à %2 caractères !")
            .arg(kSupervisorPasswordMin)
            .arg(kSupervisorPasswordMax);
    return {};
}

bool StoreSupervisorPassword(SupervisorPasswordStore &store, const QString &password, int rounds)
{
    const QString hash = MakeSupervisorHash(password, {}, rounds);
    // The previous value, or its absence, is kept so that a failed save can put the key back as it
    // was.
    const std::optional<QString> before = store.ini.value(kParamSection, QStringLiteral("SUPERVISOR_HASH"));
    store.ini.writeString(kParamSection, QStringLiteral("SUPERVISOR_HASH"), hash);
    QString error;
    if (!store.ini.save(&error)) {
        // the key must not reach the file with a later save either
        if (before)
            store.ini.writeString(kParamSection, QStringLiteral("SUPERVISOR_HASH"), *before);
        else
            store.ini.eraseKey(kParamSection, QStringLiteral("SUPERVISOR_HASH"));
        ShowMessageWindow(QStringLiteral("Le mot de passe du superviseur n'a pas été enregistré dans ") +
                              store.ini.path() + QStringLiteral(" !\r") + error,
                          mkError, mbOKOnly);
        return false;
    }
    store.settings.supervisorHash = hash;
    return true;
}
