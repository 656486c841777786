#include "corlette/cli/port_listing.h"

#include <nlohmann/json.hpp>

#include "corlette/cli/port_names.h"
#include "corlette/cli/port_texts.h"
#include "corlette/cli/text_parsing.h"
#include "platform/text/json_text.h"
#include "platform/serial/port_enumeration.h"
#include "platform/text/text.h"

namespace corlette::cli {

namespace {

/// A text from the system or the device, safe to print and to put into JSON (which takes only UTF-8).
std::string Shown(const std::string& text)
{
    return platform::VisibleControlCharacters(text);
}

nlohmann::json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(Shown(text));
}

std::vector<platform::PortDetails> PresentPorts()
{
    return platform::DescribeSerialPorts(
        platform::EnumerateSerialPorts(platform::ExtraSerialPortsFromEnvironment()),
        platform::PortDetailSourcesFromEnvironment());
}

}  // namespace

std::vector<platform::PortDetails> ListedPorts()
{
    std::vector<platform::PortCandidate> candidates;
    for (const std::string& path : ListPortPaths()) {
        candidates.push_back({path, platform::PortDisplayName(path)});
    }
    return platform::DescribeSerialPorts(candidates, platform::PortDetailSourcesFromEnvironment());
}

std::vector<std::string> PortListingLines(const std::vector<platform::PortDetails>& ports)
{
    std::vector<std::string> lines;
    for (const platform::PortDetails& port : ports) {
        std::vector<std::string> fields{Shown(port.displayName)};
        if (!port.friendlyName.empty()) {
            fields.push_back(Shown(port.friendlyName));
        }
        if (port.usb) {
            fields.push_back("USB " + port.usb->vendorId + ":" + port.usb->productId);
            std::string names = port.usb->manufacturer;
            if (!port.usb->product.empty()) {
                names += (names.empty() ? "" : " ") + port.usb->product;
            }
            if (!names.empty()) {
                fields.push_back(Shown(names));
            }
            if (!port.usb->serialNumber.empty()) {
                fields.push_back(kUsbSerialPrefix + Shown(port.usb->serialNumber));
            }
        }
        if (!port.byIdPath.empty()) {
            fields.push_back(Shown(port.byIdPath));
        }
        std::string line;
        for (const std::string& field : fields) {
            line += (line.empty() ? "" : "  ") + field;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string PortListingJson(const std::vector<platform::PortDetails>& ports)
{
    nlohmann::json list = nlohmann::json::array();
    for (const platform::PortDetails& port : ports) {
        nlohmann::json usb = nullptr;
        if (port.usb) {
            usb = {{"vendor_id", port.usb->vendorId},
                   {"product_id", port.usb->productId},
                   {"manufacturer", TextOrNull(port.usb->manufacturer)},
                   {"product", TextOrNull(port.usb->product)},
                   {"serial_number", TextOrNull(port.usb->serialNumber)}};
        }
        list.push_back({{"name", Shown(port.displayName)},
                        {"path", Shown(port.path)},
                        {"friendly_name", TextOrNull(port.friendlyName)},
                        {"by_id", TextOrNull(port.byIdPath)},
                        {"usb", usb}});
    }
    return platform::IndentedJson({{"schema", 1}, {"tool", "corlette-cli"}, {"ports", list}});
}

std::optional<UsbSerialPort> PortByUsbSerial(const std::string& given, bool english)
{
    const std::string prefix = kUsbSerialPrefix;
    if (given.size() < prefix.size() ||
        !EqualIgnoringCase(platform::Utf8ToUtf16(given.substr(0, prefix.size())),
                           platform::Utf8ToUtf16(prefix))) {
        return std::nullopt;
    }
    const std::string serial = given.substr(prefix.size());
    const std::u16string serial16 = platform::Utf8ToUtf16(Shown(serial));
    const std::vector<platform::PortDetails> present = PresentPorts();
    const std::vector<platform::PortDetails> found = platform::PortsWithUsbSerial(present, serial);
    if (found.size() == 1) {
        return UsbSerialPort{found.front().path, {}};
    }
    if (!found.empty()) {
        std::vector<std::u16string> ports;
        for (const platform::PortDetails& port : found) {
            ports.push_back(platform::Utf8ToUtf16(Shown(port.displayName)));
        }
        return UsbSerialPort{std::nullopt, platform::FormatText(text::kSerialOnSeveralPorts.In(english),
                                                                {serial16, Joined(ports, u", ")})};
    }
    std::vector<std::u16string> serials;
    for (const platform::PortDetails& port : present) {
        if (port.usb && !port.usb->serialNumber.empty()) {
            serials.push_back(platform::Utf8ToUtf16(Shown(port.usb->serialNumber)));
        }
    }
    if (serials.empty()) {
        return UsbSerialPort{std::nullopt,
                             platform::FormatText(text::kNoPortWithSerialNoneThere.In(english), {serial16})};
    }
    return UsbSerialPort{std::nullopt, platform::FormatText(text::kNoPortWithSerial.In(english),
                                                            {serial16, Joined(serials, u", ")})};
}

}  // namespace corlette::cli
