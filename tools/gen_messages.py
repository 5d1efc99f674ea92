#!/usr/bin/env python3
"""Writes src/common/messages.h: every text the viewer prints, as the exact
Shift-JIS bytes it sends, with the readable text beside each one, and the
same message in English.

The English text carries the same information, the same printf conversions in
the same order and the same line ends, so that a run in English prints the
same lines with the same numbers; it is plain ASCII, the same bytes in
Shift-JIS and UTF-8.

Run it again after changing the table below; the header is checked in so that
the build needs no Python."""
import pathlib
import re

MESSAGES = [
    # name, Japanese text, English text (with C escapes kept as written)
    ("banner_version", "JPEG Viewer TAVIREN for PC-9801  Ver 1.04", "JPEG Viewer TAVIREN for PC-9801  Ver 1.04"),
    ("usage_1", "使用法 : TAVIREN [options] filename\\n", "Usage: TAVIREN [options] filename\\n"),
    ("usage_2", "options:  -m数字 = 出力モード [0:ｶﾗｰ,1:ﾓﾉｸﾛ:2:1/2縮小,8:1/8ｸｲｯｸ縮小]  (0)\\n",
     "options:  -mN = output mode [0:colour,1:mono,2:1/2 size,8:1/8 quick]        (0)\\n"),
    ("usage_3", "(省略値)  -o数字 = 画面左端からのオフセット表示                       (0)\\n",
     "(default) -oN = picture offset at the screen's left edge                    (0)\\n"),
    ("usage_4", "          -c数字 = 画面消去条件 [0:消去せず 1:部分画像時のみ 2:必ず]  (2)\\n",
     "          -cN = clear the screen [0:never 1:partial picture only 2:always]  (2)\\n"),
    ("usage_5", "          -p数字 = パレット選択 [0:外部ﾊﾟﾚｯﾄ使用 1-6:内蔵最適化ﾙｰﾁﾝ]  (5)\\n",
     "          -pN = palette [0:external palette 1-6:built-in optimiser]         (5)\\n"),
    ("usage_6", "          -s数字 = 減色表示アルゴリズム [0:高忠実ﾓｰﾄﾞ 1:高S/Nﾓｰﾄﾞ]    (0)\\n",
     "          -sN = reduction algorithm [0:high fidelity 1:high S/N]            (0)\\n"),
    ("usage_7", "          -e数字 = 減色時の誤差限界 [0:ﾃﾞｨｻﾞﾅｼ - 800 - ･･･ :ﾃﾞｨｻﾞ強](800)\\n",
     "          -eN = error limit [0:no dither - 800 - ... :strong dither]      (800)\\n"),
    ("usage_8", "          -w数字 = 画面のﾁﾗﾂｷ抑制   [0:ﾁﾗﾂｷﾅｼ  - 250 - ･･･ :ﾁﾗﾂｷ 強](250)\\n",
     "          -wN = flicker limit [0:no flicker - 250 - ... :strong flicker]  (250)\\n"),
    ("usage_9", "          -v数字 = ﾊﾟﾚｯﾄ選択時のｶｯﾄｵﾌ率[50 - 2000 - ･･ :微小域重視](2000)\\n",
     "          -vN = palette cut-off rate [50 - 2000 - .. :favour small areas](2000)\\n"),
    ("usage_10", "          -j数字 = ﾊﾟﾚｯﾄ選択時の領域選択[16 - 700 - ･･ :微小域重視] (700)\\n",
     "          -jN = palette region choice [16 - 700 - .. :favour small areas] (700)\\n"),
    ("usage_11", "          -f数字 = 出力ファイル指定 [0:出力なし 1:rgbﾊﾟﾚｯﾄ]           (0)\\n",
     "          -fN = output file [0:none 1:rgb palette]                          (0)\\n"),
    ("usage_12", "          -i数字 = 詳細情報表示                                       (1)\\n",
     "          -iN = detail of the report                                        (1)\\n"),
    # command line and run sequence
    ("bad_parameter", "パラメタ（%s）の指定が間違っています．\\n", "Invalid parameter (%s).\\n"),
    ("no_file_name", "ＪＰＥＧファイルが指定されてません。", "No JPEG file given."),
    ("cannot_open_jpeg", "ＪＰＥＧファイルをオープンできません。\\n", "Cannot open the JPEG file.\\n"),
    ("file_name_line", "ファイル名 = %s\\n", "File name = %s\\n"),
    # .rgb palette files
    ("cannot_open_rgb", "ＲＧＢパレットファイルをオープンできません。\\n", "Cannot open the RGB palette file.\\n"),
    ("rgb_too_short", "ＲＧＢパレットファイルが途中で終りました。\\n", "The RGB palette file is too short.\\n"),
    ("cannot_create_rgb", "パレットファイルをオープンできません。\\n", "Cannot open the palette file for writing.\\n"),
    # input buffer and marker walk
    ("jpeg_ended_early", "ＪＰＥＧファイルが途中で終りました。\\n", "The JPEG file ended too soon.\\n"),
    ("jpeg_read_error", "ＪＰＥＧファイルの読み込み中にエラーが発生しました。\\n", "An error occurred while reading the JPEG file.\\n"),
    ("bad_marker", "解釈できないマーカー(%X)が現れました。\\n", "Cannot interpret the marker (%X).\\n"),
    ("unsupported_format", "未サポートのｊｐｅｇフォーマット(%d)です。\\n", "Unsupported JPEG format (%d).\\n"),
    ("no_picture", "画像のないデータです。\\n", "The data holds no picture.\\n"),
    ("frame_not_found", "フレームが見つかりません(%d)。\\n", "No frame found (%d).\\n"),
    ("report_soi", "SOI :\\n", "SOI :\\n"),
    ("report_eoi", "EOI :\\n", "EOI :\\n"),
    # frame and scan headers
    ("sof_too_long", "SOFのパラメタ域が長すぎます(%u)。\\n", "The SOF parameters are too long (%u).\\n"),
    ("bad_precision", "データ精度の値(%d)が異常です。\\n", "Invalid data precision (%d).\\n"),
    ("no_12_bit", "１２ビット精度は未サポートです。\\n", "12-bit precision is not supported.\\n"),
    ("bad_image_size", "画像サイズ(%d X %d)が異常です。\\n", "Invalid picture size (%d X %d).\\n"),
    ("too_many_components", "コンポーネントの数(%d)が多すぎます。\\n", "Too many components (%d).\\n"),
    ("bad_h_sampling", "水平方向のサンプリング比の値(%d)が異常です。\\n", "Invalid horizontal sampling factor (%d).\\n"),
    ("bad_v_sampling", "垂直方向のサンプリング比の値(%d)が異常です。\\n", "Invalid vertical sampling factor (%d).\\n"),
    ("bad_quant_table_id", "量子化テーブルＩＤの値(%d)が異常です。\\n", "Invalid quantisation table ID (%d).\\n"),
    ("report_sof0", "SOF0: Baseline DCT\\n", "SOF0: Baseline DCT\\n"),
    ("report_sof1", "SOF1: Extended sequential DCT\\n", "SOF1: Extended sequential DCT\\n"),
    ("report_image_size", "    : 画像サイズ %d X %d\\n", "    : Picture size %d X %d\\n"),
    ("report_component_count", "    : コンポーネント数 %d\\n", "    : Components %d\\n"),
    ("image_size_line", "画像サイズ = %d X %d\\n", "Picture size = %d X %d\\n"),
    ("report_frame_component", "    : ｺﾝﾎﾟｰﾈﾝﾄID = %d , 量子化ﾃｰﾌﾞﾙID = %d , sampling比 = (%d,%d)\\n",
     "    : Component ID = %d , Quantisation table ID = %d , sampling = (%d,%d)\\n"),
    ("report_max_sampling", "    : 最大サンプリング比 = (%d,%d)\\n", "    : Largest sampling = (%d,%d)\\n"),
    ("no_sos", "いきなりデータが終わってしまいました。SOSがありません。\\n", "The data ended abruptly. There is no SOS.\\n"),
    ("unexpected_marker", "予期しないマーカー(%d)が現れました。\\n", "Unexpected marker (%d).\\n"),
    ("sos_too_long", "SOSのパラメタ域が長すぎます(%u)。\\n", "The SOS parameters are too long (%u).\\n"),
    ("too_many_scan_components", "スキャンの数(%d)が多すぎます。\\n", "Too many components in the scan (%d).\\n"),
    ("undefined_dc_table", "未定義のＤＣハフマンテーブル(%d)を使用しています。\\n", "An undefined DC Huffman table (%d) is used.\\n"),
    ("undefined_ac_table", "未定義のＡＣハフマンテーブル(%d)を使用しています。\\n", "An undefined AC Huffman table (%d) is used.\\n"),
    ("undefined_component", "未定義の成分(%d)がスキャンに現れました。\\n", "An undefined component (%d) appeared in the scan.\\n"),
    ("undefined_quant_table", "未定義の量子化テーブル(%d)を使用しています。\\n", "An undefined quantisation table (%d) is used.\\n"),
    ("report_sos", "SOS : Baseline scan\\n", "SOS : Baseline scan\\n"),
    ("report_scan_count", "    : スキャン数 %d\\n", "    : Scan components %d\\n"),
    ("report_scan_component", "    : ｺﾝﾎﾟｰﾈﾝﾄID = %d , DCﾊﾌﾏﾝﾃｰﾌﾞﾙID = %d , ACﾊﾌﾏﾝﾃｰﾌﾞﾙID = %d\\n",
     "    : Component ID = %d , DC Huffman table ID = %d , AC Huffman table ID = %d\\n"),
    ("report_interleave", "    : Interleave\\n", "    : Interleave\\n"),
    ("report_non_interleave", "    : Non-interleave\\n", "    : Non-interleave\\n"),
    # table segments
    ("dht_too_long", "ＤＨＴのパラメタ域が長すぎます(%u)。\\n", "The DHT parameters are too long (%u).\\n"),
    ("dqt_too_long", "ＤＱＴのパラメタ域が長すぎます(%u)。\\n", "The DQT parameters are too long (%u).\\n"),
    ("dnl_too_long", "ＤＮＬのパラメタ域が長すぎます(%u)。\\n", "The DNL parameters are too long (%u).\\n"),
    ("dri_too_long", "ＤＲＩのパラメタ域が長すぎます(%u)。\\n", "The DRI parameters are too long (%u).\\n"),
    ("bad_dc_table_number", "ＤＣハフマンテーブルの番号(%d)が異常です。\\n", "Invalid DC Huffman table number (%d).\\n"),
    ("bad_ac_table_number", "ＡＣハフマンテーブルの番号(%d)が異常です。\\n", "Invalid AC Huffman table number (%d).\\n"),
    ("bad_quant_table_number", "量子化テーブルの番号(%d)が異常です。\\n", "Invalid quantisation table number (%d).\\n"),
    ("bad_quant_precision", "量子化テーブルの精度(%d)が異常です。\\n", "Invalid quantisation table precision (%d).\\n"),
    ("report_dht", "DHT : length=%u\\n", "DHT : length=%u\\n"),
    ("report_dht_id", "    : ID = %X\\n", "    : ID = %X\\n"),
    ("report_dht_bits", "    : bits = %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\\n",
     "    : bits = %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\\n"),
    ("report_dqt", "DQT : length=%u\\n", "DQT : length=%u\\n"),
    ("report_dqt_id", "    : ID = %X , Prec = %dbits\\n", "    : ID = %X , Prec = %dbits\\n"),
    ("report_line_start", "    : ", "    : "),
    ("report_dqt_entry", "%4d", "%4d"),
    ("line_end", "\\n", "\\n"),
    ("report_dnl", "DNL : length=%u\\n", "DNL : length=%u\\n"),
    ("report_dnl_size", "    : 修正された画像サイズ %d X %d\\n", "    : Corrected picture size %d X %d\\n"),
    ("report_dri", "DRI : length=%u\\n", "DRI : length=%u\\n"),
    ("report_dri_interval", "    : interval = %d\\n", "    : interval = %d\\n"),
    # application and comment segments
    ("report_app0", "APP0: length=%u\\n", "APP0: length=%u\\n"),
    ("report_jfif_version", "    : JFIF Version %d.%d\\n", "    : JFIF Version %d.%d\\n"),
    ("report_not_jfif", "    : 未知の形式です。JFIFではありません。\\n", "    : Unknown format. Not JFIF.\\n"),
    ("app9_too_long", "パラメタ域が長すぎます(%u)。\\n", "The parameters are too long (%u).\\n"),
    ("report_app9", "APP9: length=%u\\n", "APP9: length=%u\\n"),
    ("report_not_korva", "    : 未知の形式です。KORVAフォーマットではありません。\\n", "    : Unknown format. Not the KORVA format.\\n"),
    ("report_korva_code", "    : KORVA code = %d\\n", "    : KORVA code = %d\\n"),
    ("korva_text_detail", "    : %s\\n", "    : %s\\n"),
    ("korva_text_short", "ＫＯＲＶＡ = %s\\n", "KORVA = %s\\n"),
    ("korva_palette_detail", "    : １６色減色パレット情報があります。\\n", "    : 16-colour palette information found.\\n"),
    ("korva_palette_short", "ＫＯＲＶＡ = １６色減色パレット情報があります。\\n", "KORVA = 16-colour palette information found.\\n"),
    ("korva_pairs_detail", "    : ２５６色減色パレット情報があります。\\n", "    : 256-colour palette information found.\\n"),
    ("korva_pairs_short", "ＫＯＲＶＡ = ２５６色減色パレット情報があります。\\n", "KORVA = 256-colour palette information found.\\n"),
    ("korva_color_space_detail", "    : 色空間情報があります。\\n", "    : Colour space information found.\\n"),
    ("korva_color_space_short", "ＫＯＲＶＡ = 色空間情報があります。\\n", "KORVA = Colour space information found.\\n"),
    ("korva_no_16_detail", "    : １６色への減色が禁止されています。モノクロで表示します。\\n",
     "    : Reduction to 16 colours is forbidden. Showing it in monochrome.\\n"),
    ("korva_no_16_short", "ＫＯＲＶＡ = １６色への減色が禁止されています。モノクロで表示します。\\n",
     "KORVA = Reduction to 16 colours is forbidden. Showing it in monochrome.\\n"),
    ("korva_no_256_detail", "    : ２５６色への減色が禁止されています。モノクロで表示します。\\n",
     "    : Reduction to 256 colours is forbidden. Showing it in monochrome.\\n"),
    ("korva_no_256_short", "ＫＯＲＶＡ = ２５６色への減色が禁止されています。モノクロで表示します。\\n",
     "KORVA = Reduction to 256 colours is forbidden. Showing it in monochrome.\\n"),
    ("korva_unknown_code", "    : 未知のKORVA codeです。", "    : Unknown KORVA code."),
    ("korva_pairs_refused_detail", "    : ＶＲＡＭ切換方式では扱えません。\\n",
     "    : The VRAM switching display cannot show it.\\n"),
    ("korva_pairs_refused_short", "ＫＯＲＶＡ = ＶＲＡＭ切換方式では扱えません。\\n",
     "KORVA = The VRAM switching display cannot show it.\\n"),
    ("report_hint_palette_entry", "    : %2d = (%2d,%2d,%2d)\\n", "    : %2d = (%2d,%2d,%2d)\\n"),
    ("report_com", "COM : length=%u\\n", "COM : length=%u\\n"),
    ("report_com_text", "    : %s\\n", "    : %s\\n"),
    ("comment_line", "コメント域 = %s\\n", "Comment = %s\\n"),
    # entropy-coded data
    ("marker_in_data", "データ中にマーカー(%X)が現れました。\\n", "A marker (%X) appeared in the data.\\n"),
    ("unexpected_marker_in_data", "データ中に予期しないマーカー(%X)が現れました。\\n",
     "An unexpected marker (%X) appeared in the data.\\n"),
    ("report_restart", "RST%d: ", "RST%d: "),
    # scan drivers
    ("unknown_color_space", "色空間が未知なので表示できません。\\n", "The colour space is unknown, so it cannot be shown.\\n"),
    ("out_of_memory", "メモリーが足りません。\\n", "Not enough memory.\\n"),
    ("non_interleave_unsupported", "Non-interleave はサポートしていません。\\n", "Non-interleave is not supported.\\n"),
    # pseudo colours
    ("report_pseudo_colors", "疑似%dパレットを使用します。\\n", "Using a palette of %d pseudo colours.\\n"),
    # palette optimiser
    ("prescan_start", "パレット情報がありませんので、画像をプレスキャンします。\\n", "No palette information: prescanning the picture.\\n"),
    ("optimize_start", "アナログパレットを最適化します。\\n", "Optimising the analogue palette.\\n"),
    ("report_classes_1", "4096色中%d色使用。うち対象%d色、", "%d of 4096 colours used, %d of them targets, "),
    ("report_classes_2", "多頻度%d色、主構成%d色。\\n", "%d frequent, %d main colours.\\n"),
    ("too_many_colors", "このデータはパスなの。\\n", "This data is passed over.\\n"),
    ("report_palette_entry", "Palette %2d = (%3d,%3d,%3d)\\n", "Palette %2d = (%3d,%3d,%3d)\\n"),
    # palette search (--search)
    ("search_start", "画面の見え方に合わせてパレットを探索します。\\n", "Searching for the palette that shows best on the screen.\\n"),
]


def c_bytes(text: str) -> str:
    raw = text.replace("\\n", "\n").encode("shift_jis")
    out = []
    for b in raw:
        if b == 0x0A:
            out.append("\\n")
        elif 0x20 <= b < 0x7F and chr(b) not in '"\\?':
            out.append(chr(b))
        else:
            out.append("\\x%02X\"\"" % b)
    s = "".join(out)
    # keep hex escapes from swallowing a following hex digit: split literals
    return '"' + s + '"'


# A printf conversion: flags, width, precision and the letter.
CONVERSION = re.compile(r"%[-+ #0]*[0-9]*(?:\\.[0-9]+)?[a-zA-Z%]")


def check(name: str, japanese: str, english: str) -> None:
    """Refuses an English text that would print other lines or numbers."""
    if CONVERSION.findall(japanese) != CONVERSION.findall(english):
        raise SystemExit(f"{name}: the English text's conversions differ from the Japanese")
    if japanese.count("\\n") != english.count("\\n") or japanese.endswith("\\n") != english.endswith("\\n"):
        raise SystemExit(f"{name}: the English text's line ends differ from the Japanese")
    if not all(0x20 <= ord(c) < 0x7F for c in english):
        raise SystemExit(f"{name}: the English text is not plain ASCII")


def main() -> None:
    root = pathlib.Path(__file__).resolve().parent.parent
    lines = [
        "// Every text the viewer prints, as the Shift-JIS bytes it sends, and the",
        "// same message in English (all_messages).",
        "// Generated by tools/gen_messages.py from its table; edit the table, not",
        "// this file. The readable text, and the English where it differs, stand in",
        "// the comment above each entry.",
        "#pragma once",
        "",
        "namespace taviren::msg {",
        "",
    ]
    for name, text, english in MESSAGES:
        check(name, text, english)
        lines.append(f"// {text}")
        if english != text:
            lines.append(f"// {english}")
        lines.append(f"inline constexpr const char {name}[] = {c_bytes(text)};")
    lines += [
        "",
        "// Every entry in table order: its name, its Shift-JIS bytes (the address",
        "// the viewer's code prints and names a message by), its readable (UTF-8)",
        "// Japanese text, so that tests can check the bytes against it, and its",
        "// English text.",
        "struct MessageText {",
        "  const char* name;",
        "  const char* sjis;",
        "  const char* utf8;",
        "  const char* english;",
        "};",
        "",
        "inline constexpr MessageText all_messages[] = {",
    ]
    for name, text, english in MESSAGES:
        lines.append(f'    {{"{name}", {name}, "{text}",')
        lines.append(f'     "{english}"}},')
    lines += ["};", "", "}  // namespace taviren::msg", ""]
    (root / "src/common/messages.h").write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
