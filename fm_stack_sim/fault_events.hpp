// The events that the fault switches deliver outside the answers to requests: the burst that
// FM_Create, FM_Destroy or FM_Deinit sends from inside (callback:FM_Entry) and the stream the
// flood threads send (flood:N). Every kind of event the stack has, each well formed: the
// power, tune, seek and query statuses, both frequency events, the one-byte event, an event
// of no known type, and a chunk of clean RDS groups.
#pragma once

#include <fms_api.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fmsim {

class FaultEvents {
  public:
    FaultEvents();
    FaultEvents(const FaultEvents &) = delete;
    FaultEvents &operator=(const FaultEvents &) = delete;

    size_t size() const { return records_.size(); }
    // Hands record i (of size()) to the callback on the calling thread.
    void deliver(size_t i, FmStackCallback callback) const;
    void deliverAll(FmStackCallback callback) const;

  private:
    struct Record {
        alignas(8) uint8_t bytes[24] = {};
    };
    std::vector<Record> records_;
    std::vector<uint8_t> rdsBytes_;  // what the RDS record points at
};

}  // namespace fmsim
