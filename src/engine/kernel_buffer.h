// A scratch array for the kernels (private to the engine): aligned to 64 bytes, on the stack
// for the sizes of the window's network and on the heap beyond. Its elements start undefined.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace mnemora::detail {

template <class T, std::size_t Inline = 512>
class KernelBuffer {
  public:
    explicit KernelBuffer(std::size_t count) {
        if (count > Inline) {
            heap_.reset(static_cast<T*>(::operator new[](count * sizeof(T), std::align_val_t{64})));
            data_ = heap_.get();
        }
    }
    KernelBuffer(const KernelBuffer&) = delete;
    KernelBuffer& operator=(const KernelBuffer&) = delete;

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](std::size_t k) { return data_[k]; }
    const T& operator[](std::size_t k) const { return data_[k]; }
    T& operator[](int k) { return data_[k]; }
    const T& operator[](int k) const { return data_[k]; }

  private:
    struct Free {
        void operator()(T* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    alignas(64) T inline_[Inline];
    std::unique_ptr<T, Free> heap_;
    T* data_ = inline_;
};

}  // namespace mnemora::detail
