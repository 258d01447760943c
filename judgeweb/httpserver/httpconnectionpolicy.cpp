/*
 * Reads the listener's connection policy once from the settings; a missing key, or no settings at
 * all, gives 5000 ms keep-alive, no per-address limit and no trusted proxy.
 */
#include "httpconnectionpolicy.h"

#include <QSettings>

namespace tarnvik {

namespace {

QVariant readValue(const QSettings* settings, const char* key, const QVariant& defaultValue)
{
    return settings ? settings->value(QLatin1String(key), defaultValue) : defaultValue;
}

} // namespace

HttpConnectionPolicy::HttpConnectionPolicy(const QSettings* settings)
    : m_keepAliveTimeoutMs(readValue(settings, "keepAliveTimeout", 5000).toInt()),
      m_counter(readValue(settings, "maxConnectionsPerAddress", 0).toInt()),
      // An INI value with commas reads as a list.
      m_trustedProxy(
          readValue(settings, "trustedProxy", QString()).toStringList().join(QLatin1Char(',')))
{
}

} // namespace tarnvik
