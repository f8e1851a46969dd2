// Diagnostic printing of the reply records: "  <label, 23 columns>: <value>" per field.
#include <iomanip>
#include <ostream>

#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

namespace Scanner {

namespace {

// std::setw holds for the next insertion only, but std::left stays on the stream, so std::right is
// put back before the value is printed. A label of 16 characters gets 7 blanks before the colon;
// one longer than 23 would push the colon right rather than be cut.
std::ostream& Label(std::ostream& out, const char* label) {
    return out << "  " << std::left << std::setw(23) << label << std::right << ": ";
}

// Prints decimal, then hexadecimal: 300 comes out as "300 (0x12c)". The stream is set back to
// decimal at the end, because std::hex would otherwise carry over into the points, areas and lists
// printed after it. Widening to 32 bits also makes a one-byte field print as a number instead of a
// character.
void Number(std::ostream& out, const char* label, std::uint32_t value) {
    Label(out, label) << std::dec << value << " (0x" << std::hex << value << std::dec << ")\n";
}

void Flag(std::ostream& out, const char* label, bool value) {
    Label(out, label) << (value ? "yes" : "no") << '\n';
}

// The value must be a zero-terminated string and not null, as it goes to the stream unchecked.
void Text(std::ostream& out, const char* label, const char* value) {
    Label(out, label) << value << '\n';
}

void Point(std::ostream& out, const char* label, const PointClass& point) {
    Label(out, label) << '(' << point.x << ", " << point.y << ")\n";
}

// The first pair is the corner and the second the size, not the opposite corner: left 10, top 20,
// width 300 and length 400 print as "(10, 20)-[300, 400]".
void Area(std::ostream& out, const char* label, const AreaClass& area) {
    Label(out, label) << '(' << area.left << ", " << area.top << ")-[" << area.width << ", "
                      << area.length << "]\n";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const InquiryData& data) {
    Number(out, "PeripheralDeviceType", data.peripheralDeviceType);
    Text(out, "VendorID", data.vendorID);
    Text(out, "ProductID", data.productID);
    Text(out, "ProductRevision", data.productRevision);
    return out;
}

std::ostream& operator<<(std::ostream& out, const WindowData& data) {
    Point(out, "Resolution", data.resolution);
    Area(out, "TransferArea", data.transferArea);
    Number(out, "Brightness", data.brightness);
    Number(out, "Threshold", data.threshold);
    Number(out, "ImageComposition", data.imageComposition);
    Number(out, "BitsPerPixel", data.bitsPerPixel);
    // Compared with 0 because the field is a number here: 1 and 2 both print as "yes", so the
    // exact value is not visible in the output.
    Flag(out, "ReverseImageFormat", data.reverseImageFormat != 0);
    Number(out, "BackgroundRemoval", data.backgroundRemoval);
    Flag(out, "Segmentation", data.segmentation != 0);
    Number(out, "PaddingType", data.paddingType);
    Number(out, "EdgeEmphasis", data.edgeEmphasis);
    Number(out, "LightColour", data.lightColour);
    Number(out, "TransferFormat", data.transferFormat);
    Area(out, "ImageArea", data.imageArea);
    return out;
}

std::ostream& operator<<(std::ostream& out, const MesurementUnitPage& page) {
    Number(out, "BasicMesurementUnit", page.basicMesurementUnit);
    Number(out, "Divisor", page.divisor);
    return out;
}

std::ostream& operator<<(std::ostream& out, const SubDevicePage& page) {
    Number(out, "S-Mode", page.sMode);
    Flag(out, "S-Ready", page.sReady);
    Number(out, "S-Type", page.sType);
    Number(out, "TrayType", page.trayType);
    Flag(out, "BothSides", page.bothSides);
    Number(out, "FeederType", page.feederType);
    Number(out, "PaperStackSize", page.paperStackSize);
    Number(out, "BoundaryType", page.boundaryType);
    Number(out, "Boundary", page.boundary);
    // Sizes print as width x length in decimal alone, without the hexadecimal form that Number
    // adds.
    Label(out, "MaxScanningSize") << page.maxScanWidth << " x " << page.maxScanLength << '\n';
    // The ADF labels stand for the page's feeder fields, here and in the two ADF lines further
    // down.
    Label(out, "MaxADFScanningSize")
        << page.maxFeederScanWidth << " x " << page.maxFeederScanLength << '\n';
    Point(out, "BaseResolution", page.baseResolution);
    Point(out, "MaxResolution", page.maxResolution);
    Point(out, "MinResolution", page.minResolution);
    // The four values appear in array order and carry no labels of their own, so a reader has to
    // know what each index means.
    Label(out, "ImageLoss") << page.imageLoss[0] << ", " << page.imageLoss[1] << ", "
                            << page.imageLoss[2] << ", " << page.imageLoss[3] << '\n';
    Number(out, "LineGap", page.lineGap);
    Label(out, "ADFImageLoss") << page.feederImageLoss[0] << ", " << page.feederImageLoss[1] << ", "
                               << page.feederImageLoss[2] << ", " << page.feederImageLoss[3]
                               << '\n';
    Number(out, "ADFLineGap", page.feederLineGap);
    return out;
}

std::ostream& operator<<(std::ostream& out, const EventScanSettingPage& page) {
    Number(out, "FileFormat", page.fileFormat);
    Number(out, "FileCompression", page.fileCompression);
    Number(out, "DocumentSize", page.documentSize);
    Point(out, "Resolution", page.resolution);
    // Printed as yes or no here, while the sub-device page prints its field of the same label as a
    // number.
    Flag(out, "S-Mode", page.sMode);
    Flag(out, "BothSides", page.bothSides);
    Number(out, "OriginalBinding", page.originalBinding);
    Number(out, "Contrast", page.contrast);
    Number(out, "Brightness", page.brightness);
    Number(out, "Threshold", page.threshold);
    Number(out, "ImageComposition", page.imageComposition);
    Number(out, "BitsPerPixel", page.bitsPerPixel);
    Flag(out, "ReverseImageFormat", page.reverseImageFormat);
    Number(out, "BackgroundRemoval", page.backgroundRemoval);
    Number(out, "EdgeEmphasis", page.edgeEmphasis);
    Number(out, "TransferFormat", page.transferFormat);
    Number(out, "FrameRemovalUnit", page.frameRemovalUnit);
    Number(out, "InnerFrameRemovalUnit", page.innerFrameRemovalUnit);
    Number(out, "FrameVerticalRemoval", page.frameVerticalRemoval);
    Number(out, "FrameHorizontalRemoval", page.frameHorizontalRemoval);
    Number(out, "InnerFrameRemoval", page.innerFrameRemoval);
    Number(out, "Extra", page.extra);
    return out;
}

std::ostream& operator<<(std::ostream& out, const EventScanSettingExtendedPage& page) {
    Number(out, "FileNameType", page.fileNameType);
    Number(out, "FolderCreation", page.folderCreation);
    Text(out, "Text", page.text);
    return out;
}

// ScannerAccessor_test.cpp compares this output character by character, so a change to a label,
// the column width or the field order has to be made there too.
std::ostream& operator<<(std::ostream& out, const BlockHeaderData& header) {
    Number(out, "ImageCompression", header.compression);
    Number(out, "OriginalImageSize", header.originalSize);
    Number(out, "CompressedImageSize", header.compressedSize);
    return out;
}

}  // namespace Scanner
