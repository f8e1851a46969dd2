/*
 * Holds the settings of the baseline and the lossless JPEG coders. The settings classes are plain
 * values without a manager; each option class joins one of them to KEL_EncodeOption, which takes
 * the manager, so the values can travel as an encoder option. Assigning an option copies its
 * settings alone.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/codec/public/kel_encode.h"
#include "kel/src/core/jpeg/public/kel_jpegtypes.h"

namespace kel {

// The two settings every baseline JPEG coder is asked for.
class KEL_EncodeJPEGAttributes {
public:
    virtual ~KEL_EncodeJPEGAttributes() = default;
    virtual unsigned int quality() const = 0;
    // Stores min(value, 100) and gives the stored value.
    virtual unsigned int quality(unsigned int value) = 0;
    virtual KEL_JPEGTypes::JPEG_SubSampling subsampling() const = 0;
    virtual void subsampling(KEL_JPEGTypes::JPEG_SubSampling value) = 0;
};

// The settings of a baseline coder: quality, sampling, restart interval, optimised tables.
class KEL_BaselineJPEGSettings : public KEL_EncodeJPEGAttributes {
public:
    // Restart comes before optimize here, but after it in the lossless settings. int and bool
    // convert silently, so swapped arguments still compile.
    KEL_BaselineJPEGSettings(unsigned int quality, KEL_JPEGTypes::JPEG_SubSampling subsampling,
                             int restart, bool optimize)
        : subsampling_(subsampling), restart_(restart), optimize_(optimize) {
        // Goes through the setter so that the limit holds from construction on: 150 is stored as
        // 100. The qualified name pins the call to this class's version.
        KEL_BaselineJPEGSettings::quality(quality);
    }

    unsigned int quality() const override { return quality_; }
    unsigned int quality(unsigned int value) override {
        // Only the top is limited, and 0 is kept. A negative int converts to a huge unsigned value
        // and so ends up as 100.
        quality_ = value > 100 ? 100 : value;
        return quality_;
    }
    KEL_JPEGTypes::JPEG_SubSampling subsampling() const override { return subsampling_; }
    void subsampling(KEL_JPEGTypes::JPEG_SubSampling value) override { subsampling_ = value; }
    int restart() const { return restart_; }
    // Stored as given, with no range check.
    void restart(int value) { restart_ = value; }
    bool optimize() const { return optimize_; }
    void optimize(bool value) { optimize_ = value; }

    // Takes quality and sampling through the other's getters.
    void assign(const KEL_BaselineJPEGSettings& other) {
        // These calls are virtual on both sides, so a derived class's override takes part, and the
        // setter applies the limit again.
        quality(other.quality());
        subsampling(other.subsampling());
        // Copied as stored, since neither field has a virtual getter or a limit.
        restart_ = other.restart_;
        optimize_ = other.optimize_;
    }

private:
    // Never above 100, as the setter is its only writer. The 75 here is replaced during
    // construction; the default that callers see is the option constructor's.
    unsigned int quality_ = 75;
    KEL_JPEGTypes::JPEG_SubSampling subsampling_;
    int restart_;
    bool optimize_;
};

// The settings of a lossless coder; precision 0 means the input's bits.
class KEL_LosslessJPEGSettings {
public:
    KEL_LosslessJPEGSettings(bool optimize, int restart, std::uint16_t precision)
        : optimize_(optimize), restart_(restart), precision_(precision) {}
    virtual ~KEL_LosslessJPEGSettings() = default;

    bool optimize() const { return optimize_; }
    void optimize(bool value) { optimize_ = value; }
    int restart() const { return restart_; }
    void restart(int value) { restart_ = value; }
    std::uint16_t precision() const { return precision_; }
    void precision(std::uint16_t value) { precision_ = value; }

private:
    bool optimize_;
    int restart_;
    std::uint16_t precision_;
};

// Inherits from two unrelated bases: code holding a KEL_EncodeOption pointer needs a cast to this
// type before it can read the settings.
class KEL_EncodeJPEGOption : public KEL_EncodeOption, public KEL_BaselineJPEGSettings {
public:
    explicit KEL_EncodeJPEGOption(
        KEL_Manager& manager, unsigned int quality = 75,
        KEL_JPEGTypes::JPEG_SubSampling subsampling = KEL_JPEGTypes::sampling_422, int restart = 0,
        bool optimize = false)
        : KEL_EncodeOption(manager),
          KEL_BaselineJPEGSettings(quality, subsampling, restart, optimize) {}
    ~KEL_EncodeJPEGOption() override = default;
    // Passes all four values on explicitly, so its defaults repeat the constructor's and must be
    // changed together with them.
    static KEL_EncodeJPEGOption* create(
        KEL_Manager& manager, unsigned int quality = 75,
        KEL_JPEGTypes::JPEG_SubSampling subsampling = KEL_JPEGTypes::sampling_422, int restart = 0,
        bool optimize = false) {
        return kel_construct<KEL_EncodeJPEGOption>(manager, quality, subsampling, restart,
                                                   optimize);
    }
    // Written by hand, so the KEL_EncodeOption part is not assigned and the target keeps its own.
    KEL_EncodeJPEGOption& operator=(const KEL_EncodeJPEGOption& other) {
        assign(other);
        return *this;
    }
};

// The lossless counterpart has no quality or sampling, and its restart default is -1 where the
// baseline option has 0.
class KEL_EncodeLosslessJPEGOption : public KEL_EncodeOption, public KEL_LosslessJPEGSettings {
public:
    explicit KEL_EncodeLosslessJPEGOption(KEL_Manager& manager, bool optimize = false,
                                          int restart = -1, std::uint16_t precision = 0)
        : KEL_EncodeOption(manager), KEL_LosslessJPEGSettings(optimize, restart, precision) {}
    ~KEL_EncodeLosslessJPEGOption() override = default;
    // These defaults, too, must stay equal to the constructor's.
    static KEL_EncodeLosslessJPEGOption* create(KEL_Manager& manager, bool optimize = false,
                                                int restart = -1, std::uint16_t precision = 0) {
        return kel_construct<KEL_EncodeLosslessJPEGOption>(manager, optimize, restart, precision);
    }
    KEL_EncodeLosslessJPEGOption& operator=(const KEL_EncodeLosslessJPEGOption& other) {
        // The qualified name selects the settings' member-wise assignment; a plain
        // operator=(other) would call this function again without end. As above, the
        // KEL_EncodeOption part stays as it is.
        KEL_LosslessJPEGSettings::operator=(other);
        return *this;
    }
};

}  // namespace kel
