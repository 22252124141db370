// The manual page against the tables the parser reads: every command and no other, each
// command's options in its own entry, the options of the run in the OPTIONS section.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "RunOptions.h"
#include "TestSupport.h"

namespace {

// The text of a section: from its .SH line to the next.
std::string Section(const std::string& page, const std::string& name) {
    const size_t start = page.find(".SH " + name + "\n");
    if (start == std::string::npos) return std::string();
    const size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The items of a section (.TP, its tag line, its text), in page order.
struct Item {
    std::string tag;   // the tag line, with its macro
    std::string text;  // the tag line and the paragraph
};

std::vector<Item> Items(const std::string& section) {
    std::vector<Item> items;
    for (size_t at = section.find(".TP\n"); at != std::string::npos;) {
        const size_t tagStart = at + 4;
        const size_t next = section.find("\n.TP\n", tagStart);
        const size_t tagEnd = section.find('\n', tagStart);
        items.push_back(
            {section.substr(tagStart, tagEnd - tagStart),
             section.substr(tagStart, next == std::string::npos ? next : next - tagStart)});
        at = next == std::string::npos ? next : next + 1;
    }
    return items;
}

// roff's "\-" as the hyphen it prints, font escapes and quotes gone.
std::string Plain(std::string text) {
    for (size_t p; (p = text.find("\\-")) != std::string::npos;) text.replace(p, 2, "-");
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP", "\\&"})
        for (size_t p; (p = text.find(font)) != std::string::npos;)
            text.erase(p, std::string(font).size());
    for (char& c : text)
        if (c == '"') c = ' ';
    return text;
}

// The words of a tag line after its macro.
std::vector<std::string> TagWords(const std::string& tag) {
    std::istringstream in(Plain(tag));
    std::vector<std::string> words;
    std::string macro, w;
    in >> macro;
    while (in >> w) words.push_back(w);
    return words;
}

// `option` as a word of `text`: "--fs" is not found in "--fsx".
bool HasOption(const std::string& text, const std::string& option) {
    for (size_t p = text.find(option); p != std::string::npos; p = text.find(option, p + 1)) {
        const size_t end = p + option.size();
        const bool before = p == 0 || !(std::isalnum(static_cast<unsigned char>(text[p - 1])) ||
                                        text[p - 1] == '-');
        const bool after =
            end == text.size() ||
            !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
        if (before && after) return true;
    }
    return false;
}

TEST(CtlManPage, CommandsAreTheCommandTableWithTheirOptions) {
    const std::string page = vqmtest::ReadFile(VQM_MAN_PAGE);
    std::map<std::string, std::string> entries;  // a command's items (convert has several)
    for (const Item& item : Items(Section(page, "COMMANDS"))) {
        const std::vector<std::string> words = TagWords(item.tag);
        ASSERT_FALSE(words.empty()) << item.tag;
        entries[words[0]] += Plain(item.text) + "\n";
    }
    std::set<std::string> table;
    for (const vqmctl::CommandNames& c : vqmctl::Commands()) {
        table.insert(c.name);
        ASSERT_EQ(entries.count(c.name), 1u) << c.name << " has no entry under COMMANDS";
        for (const std::string& option : c.options)
            EXPECT_TRUE(HasOption(entries[c.name], option))
                << c.name << ": its entry does not name " << option;
    }
    for (const auto& [name, text] : entries)
        EXPECT_EQ(table.count(name), 1u) << "the page describes " << name << ", no command";
}

TEST(CtlManPage, OptionsAreTheRunsOptions) {
    const std::string page = vqmtest::ReadFile(VQM_MAN_PAGE);
    std::set<std::string> described;
    std::map<std::string, std::string> tags;
    for (const Item& item : Items(Section(page, "OPTIONS"))) {
        for (std::string w : TagWords(item.tag)) {
            while (!w.empty() && w.back() == ',') w.pop_back();
            if (w.size() > 1 && w[0] == '-') {
                described.insert(w);
                tags[w] = Plain(item.tag);
            }
        }
    }
    std::set<std::string> table;
    for (const vqmctl::GlobalOption& o : vqmctl::GlobalOptions()) {
        for (const char* name : {o.name, o.alias}) {
            if (!name) continue;
            table.insert(name);
            ASSERT_EQ(described.count(name), 1u) << name << " has no entry under OPTIONS";
            // The value it takes, as the help names it.
            if (o.value) {
                EXPECT_TRUE(HasOption(tags[name], o.value)) << name << " " << o.value;
            }
        }
    }
    for (const std::string& name : described)
        EXPECT_EQ(table.count(name), 1u)
            << "the page describes " << name << ", no option of the run";
}

}  // namespace
