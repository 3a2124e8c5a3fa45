#pragma once

#include "common/TFileHandle.h"

// Owns one socket descriptor and closes it when destroyed: a TFileHandle that can also shut the
// connection down. Move-only, so a descriptor has exactly one owner. Not thread safe; Handle()
// and Shutdown() may be used by several threads as long as the owner does not close the
// descriptor meanwhile.
class TSocket : public TFileHandle {
public:
    using TFileHandle::TFileHandle;

    // shutdown(2) with `how`; errors are ignored (the peer may be gone already).
    void Shutdown(int how) const noexcept;
};
