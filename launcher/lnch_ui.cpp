// Stand-in until the module is written.
#include "lnch_ui.h"
const int EXTRA[EXTRA_COUNT] = {0x2026, 0x2192, 0x25BE, 0x2013, 0x2014, 0x2018, 0x2019,
                                0x201C, 0x201D, 0x2022, 0x2039, 0x203A, 0x0152, 0x0153};
Face g_faces[MAX_FACES];
int g_nfaces;
SDL_Renderer *R;
int ui_init(SDL_Renderer *renderer) { R = renderer; return 0; }
void ui_forget_fonts(void) {}
Face *face(int, float) { return nullptr; }
int utf8_next(const char **cursor) { return (unsigned char)*(*cursor)++; }
float ui_text_width(int, const char *, float) { return 0; }
float ui_text(int, uint32_t, const char *, int, float, float, float, float) { return 0; }
unsigned char *read_all(const char *) { return nullptr; }
void ui_fill(uint32_t, float, float, float, float) {}
void ui_hgrad(uint32_t, uint32_t, float, float, float, float) {}
void ui_vgrad(uint32_t, uint32_t, float, float, float, float) {}
void ui_round_rect(uint32_t, uint32_t, float, float, float, float, float) {}
void ui_round_border(uint32_t, float, float, float, float, float, float) {}
void ui_triangle(uint32_t, float, float, float, float, float, float) {}
void ui_stars(float, float, float, float) {}
SDL_Texture *ui_load_picture_mem(const unsigned char *, int, int *, int *) { return nullptr; }
void ui_picture_cover(SDL_Texture *, int, int, float, float, float, float) {}
int ui_save_png(const char *, int, int) { return 0; }
