/*
 * Carries out the three registry calls over a RegistryStore, turning each store refusal into an
 * error code and, when asked, its reason in `why`. Under HKEY_CURRENT_USER a subkey is used as the
 * store path itself; under any other handle the parent's path comes from keyOf(). RegCreateKeyExA
 * gets a handle from openHandle(), RegSetValueExA writes through the path that handle names, and
 * RegCloseKey gives it back to the store.
 */
#include "platform/RegStuff.h"

using namespace Qt::StringLiterals;

namespace {

// Fills `why` only when the caller passed one, and hands the code back so each failure is a single
// return.
qint32 failWith(qint32 code, const QString &reason, QString *why)
{
    if (why)
        *why = reason;
    return code;
}

} // namespace

qint32 RegCreateKeyExA(RegistryStore &store, HKEY root, const QString &subKey, quint32 reserved,
                       const char *, quint32, quint32, const void *, HKEY *result,
                       quint32 *disposition, QString *why)
{
    if (reserved != 0 || !result)
        return failWith(ERROR_INVALID_PARAMETER, u"Invalid procedure call or argument"_s, why);
    QString keyPath = subKey;
    if (root != HKEY_CURRENT_USER) {
        const auto parent = store.keyOf(root);
        if (!parent)
            return failWith(ERROR_INVALID_HANDLE, u"The key handle is not open."_s, why);
        // A parent key "A" and a subkey "B" give the store path "A\B".
        keyPath = *parent + u'\\' + subKey;
    }
    // Asked before createKey(), since afterwards the key exists either way and the disposition
    // could no longer tell created from opened.
    const bool existed = store.keyExists(keyPath);
    const QString failure = store.createKey(keyPath);
    if (!failure.isEmpty())
        return failWith(ERROR_ACCESS_DENIED, failure, why);
    *result = store.openHandle(keyPath);
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

qint32 RegSetValueExA(RegistryStore &store, HKEY key, const QString &valueName, quint32 reserved,
                      quint32 type, const QString &data, QString *why)
{
    if (reserved != 0 || type != REG_SZ)
        return failWith(ERROR_INVALID_PARAMETER, u"Invalid procedure call or argument"_s, why);
    const auto keyPath = store.keyOf(key);
    if (!keyPath)
        return failWith(ERROR_INVALID_HANDLE, u"The key handle is not open."_s, why);
    const QString failure = store.writeValue(*keyPath, valueName, data);
    if (!failure.isEmpty())
        return failWith(ERROR_ACCESS_DENIED, failure, why);
    return ERROR_SUCCESS;
}

qint32 RegCloseKey(RegistryStore &store, HKEY key)
{
    // The root is never opened through the store, so closing it succeeds without asking the store.
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    return store.closeHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
