// report-schema-check FILE...: checks run reports against their schema; prints each fault, exit 1 on any.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/report_schema/schema_validator.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: report-schema-check REPORT.json...\n";
        // Exit code 2 keeps wrong usage apart from 1.
        return 2;
    }
    // Counts files, not faults, and a bad file does not stop the check of the next.
    int faulty = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions off, broken JSON comes back as a discarded value. Text from a file that
        // could not be opened is empty and ends the same way.
        const nlohmann::json report = nlohmann::json::parse(text.str(), nullptr, false);
        if (!in.is_open() || report.is_discarded()) {
            std::cerr << argv[i] << ": no JSON could be read\n";
            ++faulty;
            continue;
        }
        const std::vector<std::string> faults = report_schema::ValidateReport(report);
        for (const std::string& fault : faults) {
            std::cerr << argv[i] << ": " << fault << "\n";
        }
        faulty += faults.empty() ? 0 : 1;
    }
    return faulty == 0 ? 0 : 1;
}
