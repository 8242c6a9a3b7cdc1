// SPDX-License-Identifier: MIT
// SVG writer; see svg.h. Numbers are written with std::to_chars, so the document is the
// same in every locale.
#include "svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "marks.h"
#include "style.h"

namespace plot {
namespace {

// Coordinates to a hundredth of a pixel: finer than any screen, and short.
void number(std::string& out, double v)
{
    if (!std::isfinite(v)) v = 0;  // the core clips to the area; never write "nan" or "inf"
    v = std::round(v * 100) / 100;
    if (v == 0) v = 0;  // no "-0"
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

void colour(std::string& out, Rgb c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '#';
    for (double v : {c.r, c.g, c.b}) {
        const int byte = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
}

void escaped(std::string& out, std::string_view text)
{
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
}

void attribute(std::string& out, const char* name, double v)
{
    out += ' ';
    out += name;
    out += "=\"";
    number(out, v);
    out += '"';
}

void segments(std::string& out, const std::vector<Segment>& list, Rgb c, double width, const char* cap)
{
    if (list.empty()) return;
    out += "<path fill=\"none\" stroke=\"";
    colour(out, c);
    out += "\" stroke-linecap=\"";
    out += cap;
    out += '"';
    attribute(out, "stroke-width", width);
    out += " d=\"";
    for (const Segment& s : list) {
        out += 'M';
        number(out, s.a.x);
        out += ' ';
        number(out, s.a.y);
        out += 'L';
        number(out, s.b.x);
        out += ' ';
        number(out, s.b.y);
    }
    out += "\"/>\n";
}

// The curve as polylines, reduced per column as on the screen, and its dots.
void write_curve(std::string& out, const SeriesIndex& index, const Scene& scene, const Palette& colours)
{
    using namespace style;
    // One polyline per traced line: "begin" closes the last one and opens the next.
    class Polylines final : public CurveSink {
    public:
        Polylines(std::string& out, const Palette& colours) : out_(out), colours_(colours) {}
        void begin(Point at) override
        {
            end();
            out_ += "<polyline fill=\"none\" stroke=\"";
            colour(out_, colours_.curve);
            out_ += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
            attribute(out_, "stroke-width", style::kCurveWidth);
            out_ += " points=\"";
            point(at);
            open_ = true;
        }
        void to(Point at) override
        {
            out_ += ' ';
            point(at);
        }
        void end()
        {
            if (open_) out_ += "\"/>\n";
            open_ = false;
        }

    private:
        void point(Point p)
        {
            number(out_, p.x);
            out_ += ',';
            number(out_, p.y);
        }
        std::string& out_;
        const Palette& colours_;
        bool open_ = false;
    } lines(out, colours);
    trace_curve(index, scene, 1, Reduction::per_column, lines);
    lines.end();
    const auto dots = mark_all(index, scene).dots();
    if (!dots.empty()) {
        out += "<g fill=\"";
        colour(out, colours.curve);
        out += "\">\n";
        for (const Point& p : dots) {
            out += "<circle";
            attribute(out, "cx", p.x);
            attribute(out, "cy", p.y);
            attribute(out, "r", kMarkerRadius);
            out += "/>\n";
        }
        out += "</g>\n";
    }
}

}  // namespace

std::string base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto byte = [&](std::size_t k) { return k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u; };
        const unsigned group = byte(0) << 16 | byte(1) << 8 | byte(2);
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        out += left > 1 ? kDigits[group >> 6 & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

std::string svg_document(const SeriesIndex& index, const Scene& scene, const Palette& colours,
                         std::string_view curve_png)
{
    using namespace style;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    if (!curve_png.empty()) out += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    attribute(out, "width", scene.area.width);
    attribute(out, "height", scene.area.height);
    out += " viewBox=\"0 0 ";
    number(out, scene.area.width);
    out += ' ';
    number(out, scene.area.height);
    out += "\">\n<rect width=\"100%\" height=\"100%\" fill=\"";
    colour(out, colours.background);
    out += "\"/>\n";

    segments(out, scene.grid, colours.grid, kGridWidth, "butt");
    segments(out, scene.axis_lines, colours.axis, kAxisWidth, "square");

    if (!curve_png.empty()) {
        out += "<image x=\"0\" y=\"0\"";
        attribute(out, "width", scene.area.width);
        attribute(out, "height", scene.area.height);
        out += " preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
        out += base64(curve_png);
        out += "\"/>\n";
    } else {
        write_curve(out, index, scene, colours);
    }

    // A label's box is given by its top left corner; SVG places text by its baseline. The
    // baseline sits at about four fifths of a line of these faces.
    out += "<g font-family=\"";
    for (const char* face : kWindowsFontFamilies) {
        out += face;
        out += ", ";
    }
    out += "sans-serif\"";
    attribute(out, "font-size", kFontSize * 96 / 72);
    out += " fill=\"";
    colour(out, colours.text);
    out += "\">\n";
    for (const Label& label : scene.labels) {
        out += "<text";
        attribute(out, "x", label.box.x);
        attribute(out, "y", label.box.y + label.box.height * 0.8);
        out += " xml:space=\"preserve\">";
        escaped(out, label.text);
        out += "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace plot
