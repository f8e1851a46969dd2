// The program's malloc policy for page-sized buffers.
#pragma once

// Blocks of half a megabyte and more (a page's buffers and queues) are mapped for themselves
// and given back to the system when freed, on every thread. Called once at start.
void MRKMapPageSizedBlocks();
