// The table of USB-to-I2C bridges, and everything else that lists them held to it: the
// udev rule that opens their buses, the user's guide, the README and the emulated node's
// README. A bridge added to the table fails here until each of them names it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/AdapterKinds.h"

namespace {

using vqm::AdapterKind;
using vqm::AdapterKinds;

// Reads a whole file, its path given from the source root. Binary mode keeps the line ends as they
// are in the file, which matters because the tests search for exact text across several lines. A
// file that cannot be opened gives an empty string rather than an error, so a wrong path shows up
// in the caller's check for text or rows.
std::string Source(const std::string& path) {
    std::ifstream in(std::string(VQM_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The separator goes in only once some text is there, so one part stands alone and no parts give
// an empty string. An empty first part gets no separator after it.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// The quote goes on both sides of each driver's name: the udev rule's comment passes an empty one
// for bare names, the guide passes a backtick for code style.
std::string Drivers(const AdapterKind& kind, const char* quote) {
    std::vector<std::string> names;
    for (const char* driver : kind.drivers) names.push_back(quote + std::string(driver) + quote);
    return Join(names, ", ");
}

// The body of a Markdown table whose header line starts with `header`: one vector of
// trimmed cells per row.
std::vector<std::vector<std::string>> TableRows(const std::string& text,
                                                const std::string& header) {
    std::vector<std::vector<std::string>> rows;
    // The newline in front ties the match to the start of a line, so the same words inside a
    // paragraph or a longer row do not count. No match returns no rows, which callers must check
    // for, since a loop over them would pass without testing anything.
    const size_t at = text.find("\n" + header);
    if (at == std::string::npos) return rows;
    std::istringstream lines(text.substr(at + 1));
    std::string line;
    std::getline(lines, line);  // the header
    std::getline(lines, line);  // |---|
    // The table ends at the first line that is empty or does not begin with a bar.
    while (std::getline(lines, line) && !line.empty() && line[0] == '|') {
        std::vector<std::string> cells;
        // The leading bar is dropped so that it does not make an empty first cell. The closing bar
        // ends the last cell and adds none after it: "| a | b |" gives the two cells "a" and "b".
        std::istringstream parts(line.substr(1));
        std::string cell;
        while (std::getline(parts, cell, '|')) {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            // A cell of spaces alone becomes an empty string but keeps its place, so column
            // numbers hold for the whole row.
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        rows.push_back(cells);
    }
    return rows;
}

bool StartsWith(const std::string& text, const std::string& start) {
    // A text shorter than the start compares as different instead of throwing. An empty start
    // matches every text, so a caller must rule that out where it matters.
    return text.compare(0, start.size(), start) == 0;
}

bool HasNumber(const std::string& text, unsigned number) {
    // The number must have no digit on either side: 61 is found in "61 bytes" or "(61)" but not in
    // "161" or "610". A number written with a thousands separator is not found.
    return std::regex_search(text,
                             std::regex("(^|[^0-9])" + std::to_string(number) + "([^0-9]|$)"));
}

// The rows of a table that name one bridge in their first cell.
std::vector<std::vector<std::string>> RowsOf(const std::vector<std::vector<std::string>>& rows,
                                             const std::string& firstCellStart) {
    std::vector<std::vector<std::string>> found;
    // The first cell must be the name itself or the name followed by a space. A name that merely
    // begins another is therefore kept apart: `x` in backticks does not pick up the row of
    // `x-rev1`.
    for (const auto& row : rows)
        if (!row.empty() && (row[0] == firstCellStart || StartsWith(row[0], firstCellStart + " ")))
            found.push_back(row);
    return found;
}

// What a developer's table of a bridge must say of its limits: every byte count, the
// error beyond them, the refusal of other two-message transfers, and how it does without
// a repeated start.
void ExpectLimitsIn(const AdapterKind& kind, const std::string& cell, const std::string& where) {
    const vqm::MessageLimits& l = kind.limits;
    // A limit of 0 asks nothing of the cell.
    for (unsigned n : {l.maxWrite, l.maxPairWrite, l.maxRead})
        if (n) {
            EXPECT_TRUE(HasNumber(cell, n)) << where << ", " << kind.key << ": no " << n;
        }
    // The errno name is asked for only when some byte count is limited. A bridge whose sole limit
    // is the kind of message pair needs just the words checked below.
    if (l.maxWrite || l.maxPairWrite || l.maxRead) {
        EXPECT_NE(cell.find(vqm::ErrnoName(l.limitError)), std::string::npos)
            << where << ", " << kind.key;
    }
    if (l.pairIsWriteThenRead) {
        EXPECT_NE(cell.find("write-then-read"), std::string::npos) << where << ", " << kind.key;
    }
    if (l.None()) {
        EXPECT_TRUE(StartsWith(cell, "none")) << where << ", " << kind.key;
    }
    if (kind.repeatedStart == vqm::RepeatedStart::StopBetween) {
        EXPECT_NE(cell.find("stop"), std::string::npos) << where << ", " << kind.key;
    }
}

TEST(AdapterKinds, EachBridgeIsKnownOnceAndSaysWhyItsErrorIsNoAcknowledge) {
    std::set<std::string> keys, ids;
    for (const AdapterKind& kind : AdapterKinds()) {
        SCOPED_TRACE(kind.key);
        // insert() reports false for a value already in the set, so a repeated key fails here
        // under its own trace.
        EXPECT_TRUE(keys.insert(kind.key).second);
        EXPECT_FALSE(kind.usbIds.empty());
        EXPECT_FALSE(kind.drivers.empty());
        // The set of ids spans all the bridges: an id listed twice fails whether the repeat is in
        // one bridge or in two, as an id has to lead to one bridge.
        for (const vqm::UsbId& id : kind.usbIds) EXPECT_TRUE(ids.insert(UsbIdText(id)).second);
        EXPECT_TRUE(StartsWith(kind.sampleName, kind.namePrefix));
        // With an empty prefix the check above passes for any sample, so prefix and sample must be
        // empty together or filled together.
        EXPECT_EQ(*kind.namePrefix == '\0', *kind.sampleName == '\0');
        // ENXIO is what a missing acknowledge reads as anywhere else: any other errno
        // needs its explanation in the message.
        EXPECT_EQ(kind.noAckExplanation == nullptr, kind.noAckError == ENXIO);
        // The name must not be empty because the file tests search cells for it, and an empty
        // string is found in every cell.
        EXPECT_NE(*vqm::ErrnoName(kind.noAckError), '\0');
        if (!kind.limits.None()) {
            EXPECT_NE(*vqm::ErrnoName(kind.limits.limitError), '\0');
        }
    }
}

TEST(AdapterKinds, ABridgeIsKnownByItsUsbIdsElseByItsName) {
    struct Case {
        const char* vendor;
        const char* product;
        const char* name;
        const char* key;  // nullptr: unknown
    };
    const Case cases[] = {
        {"10c4", "ea90", "CP2112 SMBus Bridge on hidraw3", "cp2112"},
        // The CP2615 names its adapter after its serial number: only the ids tell.
        {"10c4", "eac1", "0001A2B3", "cp2615"},
        {"1c40", "0534", "i2c-tiny-usb at bus 002 device 009", "tiny-usb"},
        // Ids of another device win over a name that looks like a bridge's.
        {"0403", "6030", "CP2112 SMBus Bridge on hidraw3", "ft260"},
        // No USB device readable: the name decides.
        {"", "", "dln2-i2c-1-1:1.0-0", "dln2"},
        {"", "", "OSIF at bus 003 device 002", "osif"},
        {"8086", "1234", "i915 gmbus dpb", nullptr},
        {"", "", "", nullptr},
        // The CP2615's empty name prefix must not match every name.
        {"", "", "0001A2B3", nullptr},
    };
    for (const Case& c : cases) {
        const AdapterKind* kind = vqm::FindAdapterKind(c.vendor, c.product, c.name);
        if (!c.key) {
            EXPECT_EQ(kind, nullptr) << c.name << " taken for " << (kind ? kind->key : "");
        } else {
            // Fatal, because the next line reads through the pointer.
            ASSERT_NE(kind, nullptr) << c.name;
            EXPECT_STREQ(kind->key, c.key) << c.name;
        }
    }
}

TEST(AdapterKindsHeldToTheFiles, TheUdevRuleOpensTheBusesOfExactlyTheTablesBridges) {
    const std::string rule = Source("packaging/60-vqm7740-i2c.rules");
    ASSERT_FALSE(rule.empty());
    std::string block;
    size_t lines = 0;
    for (const AdapterKind& kind : AdapterKinds()) {
        // Builds the rule's list as it must stand, in the table's order: a comment line for each
        // bridge, then one match line for each of its ids.
        block += "# " + std::string(kind.product) + " (" + Drivers(kind, "") + ")\n";
        for (const vqm::UsbId& id : kind.usbIds) {
            const std::string text = UsbIdText(id);
            // The id text is cut at its colon: "10c4:ea90" gives vendor 10c4 and product ea90.
            // This relies on the vendor part being four digits wide.
            block += "ATTRS{idVendor}==\"" + text.substr(0, 4) + "\", ATTRS{idProduct}==\"" +
                     text.substr(5) + "\", GOTO=\"vqm7740_adapter\"\n";
            ++lines;
        }
    }
    // A blank line is required before the block and after it, with the fallback's comment next. A
    // line added, dropped or moved within the list breaks the match.
    EXPECT_NE(rule.find("\n\n" + block + "\n# Any other adapter"), std::string::npos)
        << "the rule's list of bridges should read:\n"
        << block;
    size_t matches = 0;
    // The search above would not notice a vendor match elsewhere in the rule. Counting them in the
    // whole file, and comparing with the ids in the table, does.
    for (size_t at = rule.find("ATTRS{idVendor}"); at != std::string::npos;
         at = rule.find("ATTRS{idVendor}", at + 1))
        ++matches;
    EXPECT_EQ(matches, lines) << "a bridge in the rule that the table does not know";
}

TEST(AdapterKindsHeldToTheFiles, TheGuideListsEachBridgesUsbIds) {
    const std::string guide = Source("docs/guide/VQM7740GUI_OI.md");
    std::string expected = "| Adapter (kernel driver) | USB vendor:product |\n|---|---|\n";
    for (const AdapterKind& kind : AdapterKinds()) {
        std::vector<std::string> ids;
        for (const vqm::UsbId& id : kind.usbIds) ids.push_back("`" + UsbIdText(id) + "`");
        expected += "| " + std::string(kind.product) + " (" + Drivers(kind, "`") + ") | " +
                    Join(ids, ", ") + " |\n";
    }
    // The expected text ends its last row with a newline, so the one added here demands a blank
    // line after the table. An extra row at the end fails as a missing one does.
    EXPECT_NE(guide.find("\n" + expected + "\n"), std::string::npos)
        << "section 3.3's table should read:\n"
        << expected;
}

TEST(AdapterKindsHeldToTheFiles, EachTableOfHowBridgesAnswerHasARowForEachBridge) {
    const std::string readme = Source("README.md");
    const std::string guide = Source("docs/guide/VQM7740GUI_OI.md");
    const std::string emulator = Source("tests/emu/README.md");
    const auto readmeRows = TableRows(readme, "| bridge (sysfs name) |");
    const auto guideRows = TableRows(guide, "| bridge | a device that does not answer reads as |");
    const auto emulatorRows = TableRows(emulator, "| profile | sysfs name |");
    // A missing file or a reworded header line gives no rows and stops the test here, before each
    // bridge reports its own failure.
    ASSERT_FALSE(readmeRows.empty());
    ASSERT_FALSE(guideRows.empty());
    ASSERT_FALSE(emulatorRows.empty());

    for (const AdapterKind& kind : AdapterKinds()) {
        SCOPED_TRACE(kind.key);
        const std::string errnoName = vqm::ErrnoName(kind.noAckError);
        // These words come from the C library running the test, and the documents must quote them
        // exactly. For ENXIO, glibc gives "No such device or address".
        const std::string words = std::strerror(kind.noAckError);

        const auto inReadme = RowsOf(readmeRows, kind.shortName);
        // One row exactly: none means the bridge is undocumented, two that it is listed twice.
        // This check and the next are fatal since the cells are then read by index.
        ASSERT_EQ(inReadme.size(), 1u) << "README.md";
        ASSERT_EQ(inReadme[0].size(), 3u);
        EXPECT_TRUE(StartsWith(inReadme[0][1], errnoName + ", \"" + words + "\""))
            << inReadme[0][1];
        ExpectLimitsIn(kind, inReadme[0][2], "README.md");
        if (kind.repeatedStart == vqm::RepeatedStart::NotOnFirstRevision) {
            EXPECT_NE(inReadme[0][2].find("first hardware revision has no repeated start"),
                      std::string::npos);
        }

        const auto inGuide = RowsOf(guideRows, kind.shortName);
        ASSERT_EQ(inGuide.size(), 1u) << "the guide";
        ASSERT_EQ(inGuide[0].size(), 3u);
        const std::string said =
            "\"" + words + "\"" +
            (kind.noAckExplanation ? " (" + std::string(kind.noAckExplanation) + ")"
                                   : std::string());
        // The guide's cell must match in full, explanation included, while the README's cell may
        // go on after the quoted words.
        EXPECT_EQ(inGuide[0][1], said);

        const auto inEmulator = RowsOf(emulatorRows, "`" + std::string(kind.key) + "`");
        ASSERT_EQ(inEmulator.size(), 1u) << "tests/emu/README.md";
        ASSERT_EQ(inEmulator[0].size(), 4u);
        if (*kind.sampleName) {
            EXPECT_EQ(inEmulator[0][1], kind.sampleName);
        }
        EXPECT_TRUE(StartsWith(inEmulator[0][2], errnoName)) << inEmulator[0][2];
        ExpectLimitsIn(kind, inEmulator[0][3], "tests/emu/README.md");
        // Only a bridge whose first revision lacks a repeated start has a second profile, and its
        // last cell must say so. For the others this row must be absent.
        const auto firstRevision = RowsOf(emulatorRows, "`" + std::string(kind.key) + "-rev1`");
        EXPECT_EQ(firstRevision.size(),
                  kind.repeatedStart == vqm::RepeatedStart::NotOnFirstRevision ? 1u : 0u);
        for (const auto& row : firstRevision)
            EXPECT_NE(row.back().find("no repeated start"), std::string::npos);
    }
    // Besides the bridges, the SMBus-only controllers (and the emulator's two buses that
    // are no bridge) and nothing else.
    EXPECT_EQ(readmeRows.size(), AdapterKinds().size() + 1);
    // Each bridge was found once above, so a larger count means a row that belongs to no known
    // bridge.
    EXPECT_EQ(guideRows.size(), AdapterKinds().size() + 1);
    size_t revisions = 0;
    // The comparison adds 1 or 0. With six bridges, one of them having a first revision profile,
    // the emulator's table would need 6 + 1 + 2 = 9 rows.
    for (const AdapterKind& kind : AdapterKinds())
        revisions += kind.repeatedStart == vqm::RepeatedStart::NotOnFirstRevision;
    EXPECT_EQ(emulatorRows.size(), AdapterKinds().size() + revisions + 2);
}

TEST(AdapterKindsHeldToTheFiles, TheReadmeNamesTheBridgesTheRuleOpens) {
    std::vector<std::string> names;
    for (const AdapterKind& kind : AdapterKinds()) names.push_back(kind.shortName);
    // The opening bracket and the words after the last name close the list at both ends, so an
    // extra name fails as well as a missing or reordered one.
    const std::string list = "(" + Join(names, ", ") + "; ids in the user's guide";
    std::string readme = Source("README.md");
    // The sentence is wrapped: compare it with its line ends as spaces.
    for (char& c : readme)
        if (c == '\n') c = ' ';
    EXPECT_NE(readme.find(list), std::string::npos) << list;
}

}  // namespace
