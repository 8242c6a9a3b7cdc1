// SPDX-License-Identifier: MIT
// GdiObject: owns one GDI object (font, brush, bitmap) and deletes it once, in place of
// hand-written clean-up on every path.
#pragma once

#include <windows.h>

#include <utility>

namespace backend {

template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Takes `handle` and deletes what was held before, in that order: a control may be
    // switched to the new font before the old one goes.
    void reset(Handle handle = nullptr)
    {
        // A stock object (the fallback font) may be held too: deleting one does nothing.
        const Handle old = std::exchange(handle_, handle);
        if (old != nullptr) ::DeleteObject(old);
    }

private:
    Handle handle_ = nullptr;
};

}  // namespace backend
