#include "Ctl.h"

#include "CtlErrors.h"
#include "DataDirectory.h"
#include "Help.h"
#include "Parser.h"
#include "Session.h"
#include "link/AdapterList.h"
#include "link/TransportFactory.h"

// One run of the command line: parse it, print a help or the version, or check the run's
// settings and run the commands in one session, and turn how it ended into the exit status.

namespace vqmctl {

namespace {

constexpr const char* kVersion = "vqm7740ctl " VQM_VERSION;

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env) {
    Options options;
    ParsedLine line;
    try {
        line = Parse(args, options);
    } catch (const UsageError& e) {
        err << "vqm7740ctl: " << e.message << "\n"
            << "Try vqm7740ctl --help\n";
        return kExitUsage;
    }
    if (line.help) {
        out << (line.helpFor ? CommandHelp(*line.helpFor) : HelpText());
        return kExitOk;
    }
    if (line.version) {
        out << kVersion << "\n";
        return kExitOk;
    }
    const std::vector<ParsedCommand>& commands = line.commands;
    if (commands.empty()) {
        err << HelpText();
        return kExitUsage;
    }
    // A link setting nobody understands is a mistake in the script: stop before any
    // transfer rather than guess an adapter.
    const std::string setting = options.linkGiven ? options.link : env.linkSetting;
    const vqm::LinkChoice choice = vqm::ParseLinkSetting(setting);
    if (choice.kind == vqm::LinkChoice::Kind::Invalid) {
        err << "vqm7740ctl: " << (options.linkGiven ? "--link " : "VQM7740_LINK ") << choice.error
            << "\n";
        return kExitUsage;
    }
    // So is an address that no device can have.
    const std::string addressText = options.addressGiven ? options.address : env.addressSetting;
    if (!addressText.empty()) {
        std::string error;
        if (!vqm::ParseDeviceAddress(addressText, options.address7, error)) {
            err << "vqm7740ctl: " << (options.addressGiven ? "--address " : "VQM7740_ADDRESS: ")
                << error << "\n";
            return kExitUsage;
        }
    }
    if (options.dir.empty()) options.dir = FindDataDirectory(env.dataDirectories);
    Session session(options, env, out, err);
    try {
        // What can be found wrong without a transfer is found before the first one.
        for (const ParsedCommand& c : commands) {
            session.Begin(c.command.name);
            if (c.entry->precheck) (session.*(c.entry->precheck))(c.command);
        }
        for (const ParsedCommand& c : commands) {
            session.Begin(c.command.name);
            (session.*(c.entry->run))(c.command);
        }
        session.CheckOutput();
    } catch (const UsageError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        if (session.WritesSent() == 0) return kExitUsage;
        // Exit status 2 promises an unchanged chip; this run has written to it already.
        err << "vqm7740ctl: the chip was changed before this: " << session.WritesSent()
            << " register write(s) by the commands before\n";
        return kExitDevice;
    } catch (const DeviceError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        return kExitDevice;
    } catch (const OutputError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        return kExitDevice;
    }
    return session.differences ? kExitDifferent : kExitOk;
}

}  // namespace vqmctl
