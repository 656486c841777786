// Linux: a port's USB identity from sysfs. /sys/class/tty/NAME/device leads into the device tree (the
// usb-serial port or the USB interface); the USB device is the nearest folder above it with idVendor and
// idProduct beside its manufacturer, product and serial strings. The by-id name is the link in
// /dev/serial/by-id whose target is the port.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/serial/port_details.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// sysfs attributes are a line of at most a page; a descriptor string is far shorter
constexpr std::size_t kMaxAttributeBytes = 256;

fs::path Canonical(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? fs::path() : resolved;
}

/// The first line of a sysfs attribute, without its line end and trailing blanks; empty when it is missing.
std::string Attribute(const fs::path& folder, const char* name)
{
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) {
        return {};
    }
    std::string text(kMaxAttributeBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

std::optional<UsbIdentity> UsbIdentityOf(const fs::path& portPath, const fs::path& sysfsRoot)
{
    const fs::path root = Canonical(sysfsRoot);
    const fs::path device = Canonical(portPath);
    if (root.empty() || device.empty()) {
        return std::nullopt;
    }
    fs::path folder = Canonical(root / "class" / "tty" / device.filename() / "device");
    // up the device tree, never out of sysfs
    while (!folder.empty() && folder != root && folder.string().rfind(root.string() + "/", 0) == 0) {
        const std::string vendor = Attribute(folder, "idVendor");
        const std::string product = Attribute(folder, "idProduct");
        if (!vendor.empty() && !product.empty()) {
            return UsbIdentity{vendor, product, Attribute(folder, "manufacturer"),
                               Attribute(folder, "product"), Attribute(folder, "serial")};
        }
        const fs::path parent = folder.parent_path();
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    return std::nullopt;
}

/// The by-id links and the device each leads to, in the order of their names.
std::vector<std::pair<fs::path, fs::path>> ByIdLinks(const fs::path& folder)
{
    std::vector<std::pair<fs::path, fs::path>> links;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (const fs::path target = Canonical(entry.path()); !target.empty()) {
            links.emplace_back(entry.path(), target);
        }
    }
    std::sort(links.begin(), links.end());
    return links;
}

}  // namespace

std::vector<PortDetails> DescribeSerialPorts(const std::vector<PortCandidate>& ports,
                                             const PortDetailSources& sources)
{
    const auto links = ByIdLinks(sources.serialByIdFolder);
    std::vector<PortDetails> described;
    for (const PortCandidate& port : ports) {
        PortDetails details{port.path, port.displayName, UsbIdentityOf(port.path, sources.sysfsRoot), {}, {}};
        const fs::path device = Canonical(port.path);
        for (const auto& [link, target] : links) {
            if (!device.empty() && target == device) {
                details.byIdPath = link.string();
                break;
            }
        }
        described.push_back(std::move(details));
    }
    return described;
}

}  // namespace platform
