#pragma once

// Registers the page benchmarks: text regions, halftone, the decode chain and a layered page.
void register_jbig2_pages();
