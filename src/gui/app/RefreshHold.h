#pragma once

// Holding the refreshes' writes: while held, a refresh only shows what the image holds
// (see IPanelHost::RefreshWritesHeld). Panels and tool windows both hold them around
// refreshes that follow reads, so both host interfaces share this one.
class IRefreshWriteHold {
public:
    virtual ~IRefreshWriteHold() = default;
    // Nested holds count; use ReadOnlyRefresh rather than these two.
    virtual void HoldRefreshWrites() = 0;
    virtual void ReleaseRefreshWrites() = 0;
};

// While it lives, the host's refreshes only show what the image holds.
class ReadOnlyRefresh {
public:
    explicit ReadOnlyRefresh(IRefreshWriteHold& host) : host_(host) { host_.HoldRefreshWrites(); }
    ~ReadOnlyRefresh() { host_.ReleaseRefreshWrites(); }
    ReadOnlyRefresh(const ReadOnlyRefresh&) = delete;
    ReadOnlyRefresh& operator=(const ReadOnlyRefresh&) = delete;

private:
    IRefreshWriteHold& host_;
};
