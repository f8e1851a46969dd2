// A plain property: name() reads it, setName(value) stores a copy.
#pragma once

#define MRV_PROPERTY(type, name, Name, initial)            \
public:                                                    \
    const type& name() const { return name##_; }           \
    void set##Name(const type& value) { name##_ = value; } \
                                                           \
private:                                                   \
    type name##_ = initial;
