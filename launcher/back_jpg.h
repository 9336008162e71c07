// back_jpg: the launcher's background picture, a 1376 x 768 baseline JPEG
// painted by tools/paint_back at build time and embedded here.
#pragma once
extern const unsigned char LAUNCHER_BACK[];
extern const unsigned int LAUNCHER_BACK_SIZE;
