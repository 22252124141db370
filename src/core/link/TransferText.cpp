#include "link/TransferText.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "link/I2cLink.h"
#include "link/TransferRing.h"

namespace vqm {

namespace {

std::string Hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", v & 0xFFu);
    return buf;
}

std::string HResultText(HResult hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIx32, static_cast<uint32_t>(hr));
    return buf;
}

// A field as CSV wants it: quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

const char* TransferKindText(const TransferRecord& r) {
    switch (r.kind) {
        case TransferRecord::Kind::Write: return "W";
        case TransferRecord::Kind::Read: return "R";
        case TransferRecord::Kind::ResetPulse: return "RESET";
    }
    return "";
}

std::string TransferTimeText(const TransferRecord& r) {
    char buf[32];
    const int64_t us = r.startNs / 1000;
    std::snprintf(buf, sizeof buf, "%" PRId64 ".%03" PRId64, us / 1000, us % 1000);
    return buf;
}

std::string TransferDurationText(const TransferRecord& r) {
    char buf[32];
    const int64_t tenths = r.durationNs / 100;
    std::snprintf(buf, sizeof buf, "%" PRId64 ".%" PRId64, tenths / 10, tenths % 10);
    return buf;
}

std::string TransferAddressText(const TransferRecord& r) {
    return r.kind == TransferRecord::Kind::ResetPulse ? std::string() : "0x" + Hex2(r.addr7);
}

std::string TransferSubaddressText(const TransferRecord& r) {
    return r.kind == TransferRecord::Kind::ResetPulse ? std::string() : "0x" + Hex2(r.subaddress);
}

std::string TransferBytesText(const TransferRecord& r) {
    std::string s;
    for (size_t i = 0; i < r.storedBytes; ++i) {
        if (i && i % 4 == 0) s += ' ';
        s += Hex2(r.bytes[i]);
    }
    if (r.count > r.storedBytes && r.kind == TransferRecord::Kind::Write) s += " ...";
    return s;
}

namespace {

std::string ResultText(const TransferRecord& r) {
    if (r.result < 0) {
        return std::string(r.kind == TransferRecord::Kind::ResetPulse ? "Failed" : kTextI2cError) +
               " (call failed, " + HResultText(r.result) + ")";
    }
    if (r.kind == TransferRecord::Kind::ResetPulse) return kTextStatusOk;
    if (r.Succeeded())
        return r.status == 0 ? std::string(kTextStatusOk)
                             : std::string(kTextStatusOk) + " (status " + std::to_string(r.status) + ")";
    return std::string(kTextI2cError) + " (status " + std::to_string(r.status) + ")";
}

}  // namespace

std::string TransferResultText(const TransferRecord& r) {
    if (r.retries <= 0) return ResultText(r);
    // The adapter was busy (a lost arbitration, a bridge still at work) and the call was
    // made again: the monitor shows it, since timing and bus load differ.
    return ResultText(r) + ", after " + std::to_string(r.retries) +
           (r.retries == 1 ? " busy retry" : " busy retries");
}

std::string TransferCsvHeader() {
    return "sequence,time_ms,direction,address,subaddress,name,count,bytes,result,duration_us";
}

std::string TransferCsvLine(const TransferRecord& r, const std::string& name) {
    return std::to_string(r.sequence) + "," + TransferTimeText(r) + "," + TransferKindText(r) +
           "," + TransferAddressText(r) + "," + TransferSubaddressText(r) + "," + CsvField(name) +
           "," + std::to_string(r.count) + "," + TransferBytesText(r) + "," +
           CsvField(TransferResultText(r)) + "," + TransferDurationText(r);
}

std::string TransferJsonLine(const TransferRecord& r, const std::string& name) {
    nlohmann::ordered_json j;
    j["sequence"] = r.sequence;
    j["time_ms"] = static_cast<double>(r.startNs / 1000) / 1000.0;
    j["direction"] = TransferKindText(r);
    j["address"] = TransferAddressText(r);
    j["subaddress"] = TransferSubaddressText(r);
    j["name"] = name;
    j["count"] = r.count;
    j["bytes"] = TransferBytesText(r);
    j["ok"] = r.Succeeded();
    j["result"] = TransferResultText(r);
    j["duration_us"] = static_cast<double>(r.durationNs / 100) / 10.0;
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vqm
