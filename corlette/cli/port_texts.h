#pragma once

#include "platform/text/bilingual.h"

// Texts about ports named by what the adapter behind them says of itself.
namespace corlette::cli::text {

// %1: the serial number asked for; %2: the serial numbers of the adapters that are there.
inline constexpr platform::Bilingual kNoPortWithSerial{
    u"kein Port hat die USB-Seriennummer %1 (vorhanden: %2)",
    u"no port has the USB serial number %1 (present: %2)"};
// %1: the serial number asked for.
inline constexpr platform::Bilingual kNoPortWithSerialNoneThere{
    u"kein Port hat die USB-Seriennummer %1 (kein USB-Adapter mit Seriennummer vorhanden)",
    u"no port has the USB serial number %1 (no USB adapter with a serial number is present)"};
// %1: the serial number; %2: the ports that share it.
inline constexpr platform::Bilingual kSerialOnSeveralPorts{
    u"mehrere Ports haben die USB-Seriennummer %1: %2; bitte den Port selbst angeben",
    u"several ports have the USB serial number %1: %2; name the port itself"};

}  // namespace corlette::cli::text
