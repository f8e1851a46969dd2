#pragma once

namespace kel {

// A plain function through which the library calls back into its user with one untyped
// argument. The default one answers false ("no more").
class KEL_CallbackFunction {
public:
    using Function = bool (*)(void*);

    KEL_CallbackFunction() : function_(&func) {}
    KEL_CallbackFunction(Function function) : function_(function) {}  // NOLINT: implicit by design

    // The stored function must not be null.
    bool operator()(void* data) const { return function_(data); }
    bool is_null() const { return function_ == nullptr; }
    bool is_default() const { return function_ == &func; }

    static bool func(void*) { return false; }

private:
    Function function_;
};

}  // namespace kel
