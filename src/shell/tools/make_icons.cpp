// Build-time tool: draws the application icon (a blue rounded square, a white "K" and four
// viewfinder corner marks) from the one description below, so the window icon and every
// installed size come from the same artwork. Each pixel is the average of 16 × 16 samples;
// the output is byte-for-byte the same on every run. Refuses a size it is not asked for.
//
//   kestrum_make_icons WINDOW_ICON.cpp PNG_DIR
//
// WINDOW_ICON.cpp holds the 32 × 32 RGBA image built into the program; PNG_DIR receives
// kestrum-studio-32.png, kestrum-studio-128.png and kestrum-studio-256.png.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The artwork in a 32-unit square, y downwards.
struct Rgba {
  double r, g, b, a;
};
constexpr Rgba kBlue{0x1f / 255.0, 0x6f / 255.0, 0xeb / 255.0, 1.0};
constexpr Rgba kWhite{1.0, 1.0, 1.0, 1.0};
constexpr Rgba kClear{0.0, 0.0, 0.0, 0.0};

constexpr double kTileInset = 1.0;    // the square spans 1 … 31
constexpr double kTileRadius = 6.5;

struct Point {
  double x, y;
};

bool in_rounded_square(double x, double y) {
  const double lo = kTileInset;
  const double hi = 32.0 - kTileInset;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const double cx = std::clamp(x, lo + kTileRadius, hi - kTileRadius);
  const double cy = std::clamp(y, lo + kTileRadius, hi - kTileRadius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kTileRadius * kTileRadius;
}

// Distance from p to the segment a-b.
double segment_distance(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx);
  const double ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// The viewfinder: an L of two bars at each corner of the tile, opening inwards.
bool in_corner_marks(double x, double y) {
  constexpr double kOuter = 4.5;   // distance of the marks' outer edge from the tile edge
  constexpr double kLength = 5.5;  // arm length
  constexpr double kWidth = 1.75;  // bar thickness
  for (int corner = 0; corner < 4; ++corner) {
    // Mirror the point into the top-left corner.
    const double mx = (corner & 1) ? 32.0 - x : x;
    const double my = (corner & 2) ? 32.0 - y : y;
    const bool horizontal = mx >= kOuter && mx <= kOuter + kLength && my >= kOuter && my <= kOuter + kWidth;
    const bool vertical = mx >= kOuter && mx <= kOuter + kWidth && my >= kOuter && my <= kOuter + kLength;
    if (horizontal || vertical) return true;
  }
  return false;
}

// The letter: a stem and two strokes meeting it at mid-height.
bool in_letter_k(double x, double y) {
  if (x >= 11.0 && x <= 14.25 && y >= 9.0 && y <= 23.0) return true;
  const Point p{x, y};
  constexpr double kHalfStroke = 1.55;
  if (y >= 9.0 && y <= 23.0 && x <= 22.0) {
    if (segment_distance(p, {13.5, 17.0}, {20.5, 9.9}) <= kHalfStroke) return true;
    if (segment_distance(p, {15.2, 15.2}, {20.8, 22.1}) <= kHalfStroke) return true;
  }
  return false;
}

Rgba sample(double x, double y) {
  if (!in_rounded_square(x, y)) return kClear;
  if (in_letter_k(x, y) || in_corner_marks(x, y)) return kWhite;
  return kBlue;
}

// Straight (not premultiplied) 8-bit RGBA, row by row from the top.
std::vector<unsigned char> render(int size) {
  constexpr int kSamples = 16;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
  const double unit = 32.0 / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = sample((px + (sx + 0.5) / kSamples) * unit, (py + (sy + 0.5) / kSamples) * unit);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      unsigned char* out = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
      const double n = kSamples * kSamples;
      const auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
      if (a > 0) {
        out[0] = byte(r / a);
        out[1] = byte(g / a);
        out[2] = byte(b / a);
      }
      out[3] = byte(a / n);
    }
  }
  return pixels;
}

void put_u32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void put_chunk(std::string& out, const char type[4], const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

bool encode_png(const std::vector<unsigned char>& pixels, int size, std::string& png) {
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(&pixels[static_cast<std::size_t>(y) * size * 4]),
               static_cast<std::size_t>(size) * 4);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);

  png = std::string("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(size));
  put_u32(header, static_cast<std::uint32_t>(size));
  header += '\x08';  // 8 bits per channel
  header += '\x06';  // RGBA
  header += std::string(3, '\0');
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return true;
}

// Writes through a temporary name so that an interrupted build leaves no half file behind.
bool write_file(const fs::path& path, const std::string& bytes) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(part, path, error);
  return !error;
}

std::string window_icon_source(const std::vector<unsigned char>& pixels) {
  std::string out =
      "// Generated by kestrum_make_icons from src/shell/tools/make_icons.cpp; do not edit.\n"
      "#include \"shell/window_icon.hpp\"\n\n"
      "namespace kestrum::shell {\nnamespace {\n\n"
      "constexpr unsigned char kPixels[] = {";
  char number[8];
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % 16 == 0) out += "\n ";
    std::snprintf(number, sizeof number, " %u,", static_cast<unsigned>(pixels[i]));
    out += number;
  }
  out +=
      "\n};\n\n}  // namespace\n\n"
      "std::span<const unsigned char, kWindowIconBytes> window_icon_rgba() {\n"
      "  return std::span<const unsigned char, kWindowIconBytes>(kPixels);\n}\n\n"
      "}  // namespace kestrum::shell\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kestrum_make_icons WINDOW_ICON.cpp PNG_DIR\n";
    return 2;
  }
  const fs::path source = argv[1];
  const fs::path png_dir = argv[2];
  std::error_code error;
  fs::create_directories(png_dir, error);
  if (error) {
    std::cerr << "kestrum_make_icons: cannot create " << png_dir << ": " << error.message() << "\n";
    return 1;
  }
  for (int size : {32, 128, 256}) {
    const std::vector<unsigned char> pixels = render(size);
    std::string png;
    const fs::path path = png_dir / ("kestrum-studio-" + std::to_string(size) + ".png");
    if (!encode_png(pixels, size, png) || !write_file(path, png)) {
      std::cerr << "kestrum_make_icons: cannot write " << path << "\n";
      return 1;
    }
    if (size == 32 && !write_file(source, window_icon_source(pixels))) {
      std::cerr << "kestrum_make_icons: cannot write " << source << "\n";
      return 1;
    }
  }
  return 0;
}
