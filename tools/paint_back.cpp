// Stand-in painter: a plain dark picture until the real one is written.
#include <stdio.h>
#include <stdlib.h>
#include <stb_image_write.h>
static void put(void *ctx, void *data, int size) { fwrite(data, 1, size, (FILE *)ctx); }
int main(int argc, char **argv) {
  if (argc != 3) return 2;
  static unsigned char px[1376 * 768 * 3];
  for (int i = 0; i < 1376 * 768 * 3; i++) px[i] = (unsigned char)(20 + (i % 3) * 10);
  FILE *j = fopen(argv[1], "wb");
  if (!j) return 1;
  stbi_write_jpg_to_func(put, j, 1376, 768, 3, px, 90);
  fclose(j);
  j = fopen(argv[1], "rb");
  FILE *c = fopen(argv[2], "w");
  if (!j || !c) return 1;
  fprintf(c, "#include \"back_jpg.h\"\nconst unsigned char LAUNCHER_BACK[] = {");
  unsigned n = 0;
  int ch;
  while ((ch = fgetc(j)) != EOF) fprintf(c, "%s%d", n++ ? "," : "", ch);
  fprintf(c, "};\nconst unsigned int LAUNCHER_BACK_SIZE = %u;\n", n);
  fclose(j);
  return fclose(c) ? 1 : 0;
}
