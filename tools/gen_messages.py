#!/usr/bin/env python3
"""Writes src/common/messages.h: every text the viewer prints, as the exact
Shift-JIS bytes it sends, with the readable text beside each one.

Run it again after changing the table below; the header is checked in so that
the build needs no Python."""
import pathlib

MESSAGES = [
    # name, text (with C escapes kept as written), used by
    ("banner_version", "JPEG Viewer TAVIREN for PC-9801  Ver 1.04"),
    ("usage_1", "使用法 : TAVIREN [options] filename\\n"),
    ("usage_2", "options:  -m数字 = 出力モード [0:ｶﾗｰ,1:ﾓﾉｸﾛ:2:1/2縮小,8:1/8ｸｲｯｸ縮小]  (0)\\n"),
    ("usage_3", "(省略値)  -o数字 = 画面左端からのオフセット表示                       (0)\\n"),
    ("usage_4", "          -c数字 = 画面消去条件 [0:消去せず 1:部分画像時のみ 2:必ず]  (2)\\n"),
    ("usage_5", "          -p数字 = パレット選択 [0:外部ﾊﾟﾚｯﾄ使用 1-6:内蔵最適化ﾙｰﾁﾝ]  (5)\\n"),
    ("usage_6", "          -s数字 = 減色表示アルゴリズム [0:高忠実ﾓｰﾄﾞ 1:高S/Nﾓｰﾄﾞ]    (0)\\n"),
    ("usage_7", "          -e数字 = 減色時の誤差限界 [0:ﾃﾞｨｻﾞﾅｼ - 800 - ･･･ :ﾃﾞｨｻﾞ強](800)\\n"),
    ("usage_8", "          -w数字 = 画面のﾁﾗﾂｷ抑制   [0:ﾁﾗﾂｷﾅｼ  - 250 - ･･･ :ﾁﾗﾂｷ 強](250)\\n"),
    ("usage_9", "          -v数字 = ﾊﾟﾚｯﾄ選択時のｶｯﾄｵﾌ率[50 - 2000 - ･･ :微小域重視](2000)\\n"),
    ("usage_10", "          -j数字 = ﾊﾟﾚｯﾄ選択時の領域選択[16 - 700 - ･･ :微小域重視] (700)\\n"),
    ("usage_11", "          -f数字 = 出力ファイル指定 [0:出力なし 1:rgbﾊﾟﾚｯﾄ]           (0)\\n"),
    ("usage_12", "          -i数字 = 詳細情報表示                                       (1)\\n"),
    # command line and run sequence
    ("bad_parameter", "パラメタ（%s）の指定が間違っています．\\n"),
    ("no_file_name", "ＪＰＥＧファイルが指定されてません。"),
    ("cannot_open_jpeg", "ＪＰＥＧファイルをオープンできません。\\n"),
    ("file_name_line", "ファイル名 = %s\\n"),
    # .rgb palette files
    ("cannot_open_rgb", "ＲＧＢパレットファイルをオープンできません。\\n"),
    ("rgb_too_short", "ＲＧＢパレットファイルが途中で終りました。\\n"),
    ("cannot_create_rgb", "パレットファイルをオープンできません。\\n"),
    # input buffer and marker walk
    ("jpeg_ended_early", "ＪＰＥＧファイルが途中で終りました。\\n"),
    ("jpeg_read_error", "ＪＰＥＧファイルの読み込み中にエラーが発生しました。\\n"),
    ("bad_marker", "解釈できないマーカー(%X)が現れました。\\n"),
    ("unsupported_format", "未サポートのｊｐｅｇフォーマット(%d)です。\\n"),
    ("no_picture", "画像のないデータです。\\n"),
    ("frame_not_found", "フレームが見つかりません(%d)。\\n"),
    ("report_soi", "SOI :\\n"),
    ("report_eoi", "EOI :\\n"),
    # frame and scan headers
    ("sof_too_long", "SOFのパラメタ域が長すぎます(%u)。\\n"),
    ("bad_precision", "データ精度の値(%d)が異常です。\\n"),
    ("no_12_bit", "１２ビット精度は未サポートです。\\n"),
    ("bad_image_size", "画像サイズ(%d X %d)が異常です。\\n"),
    ("too_many_components", "コンポーネントの数(%d)が多すぎます。\\n"),
    ("bad_h_sampling", "水平方向のサンプリング比の値(%d)が異常です。\\n"),
    ("bad_v_sampling", "垂直方向のサンプリング比の値(%d)が異常です。\\n"),
    ("bad_quant_table_id", "量子化テーブルＩＤの値(%d)が異常です。\\n"),
    ("report_sof0", "SOF0: Baseline DCT\\n"),
    ("report_sof1", "SOF1: Extended sequential DCT\\n"),
    ("report_image_size", "    : 画像サイズ %d X %d\\n"),
    ("report_component_count", "    : コンポーネント数 %d\\n"),
    ("image_size_line", "画像サイズ = %d X %d\\n"),
    ("report_frame_component", "    : ｺﾝﾎﾟｰﾈﾝﾄID = %d , 量子化ﾃｰﾌﾞﾙID = %d , sampling比 = (%d,%d)\\n"),
    ("report_max_sampling", "    : 最大サンプリング比 = (%d,%d)\\n"),
    ("no_sos", "いきなりデータが終わってしまいました。SOSがありません。\\n"),
    ("unexpected_marker", "予期しないマーカー(%d)が現れました。\\n"),
    ("sos_too_long", "SOSのパラメタ域が長すぎます(%u)。\\n"),
    ("too_many_scan_components", "スキャンの数(%d)が多すぎます。\\n"),
    ("undefined_dc_table", "未定義のＤＣハフマンテーブル(%d)を使用しています。\\n"),
    ("undefined_ac_table", "未定義のＡＣハフマンテーブル(%d)を使用しています。\\n"),
    ("undefined_component", "未定義の成分(%d)がスキャンに現れました。\\n"),
    ("undefined_quant_table", "未定義の量子化テーブル(%d)を使用しています。\\n"),
    ("report_sos", "SOS : Baseline scan\\n"),
    ("report_scan_count", "    : スキャン数 %d\\n"),
    ("report_scan_component", "    : ｺﾝﾎﾟｰﾈﾝﾄID = %d , DCﾊﾌﾏﾝﾃｰﾌﾞﾙID = %d , ACﾊﾌﾏﾝﾃｰﾌﾞﾙID = %d\\n"),
    ("report_interleave", "    : Interleave\\n"),
    ("report_non_interleave", "    : Non-interleave\\n"),
    # table segments
    ("dht_too_long", "ＤＨＴのパラメタ域が長すぎます(%u)。\\n"),
    ("dqt_too_long", "ＤＱＴのパラメタ域が長すぎます(%u)。\\n"),
    ("dnl_too_long", "ＤＮＬのパラメタ域が長すぎます(%u)。\\n"),
    ("dri_too_long", "ＤＲＩのパラメタ域が長すぎます(%u)。\\n"),
    ("bad_dc_table_number", "ＤＣハフマンテーブルの番号(%d)が異常です。\\n"),
    ("bad_ac_table_number", "ＡＣハフマンテーブルの番号(%d)が異常です。\\n"),
    ("bad_quant_table_number", "量子化テーブルの番号(%d)が異常です。\\n"),
    ("bad_quant_precision", "量子化テーブルの精度(%d)が異常です。\\n"),
    ("report_dht", "DHT : length=%u\\n"),
    ("report_dht_id", "    : ID = %X\\n"),
    ("report_dht_bits", "    : bits = %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\\n"),
    ("report_dqt", "DQT : length=%u\\n"),
    ("report_dqt_id", "    : ID = %X , Prec = %dbits\\n"),
    ("report_line_start", "    : "),
    ("report_dqt_entry", "%4d"),
    ("line_end", "\\n"),
    ("report_dnl", "DNL : length=%u\\n"),
    ("report_dnl_size", "    : 修正された画像サイズ %d X %d\\n"),
    ("report_dri", "DRI : length=%u\\n"),
    ("report_dri_interval", "    : interval = %d\\n"),
    # application and comment segments
    ("report_app0", "APP0: length=%u\\n"),
    ("report_jfif_version", "    : JFIF Version %d.%d\\n"),
    ("report_not_jfif", "    : 未知の形式です。JFIFではありません。\\n"),
    ("app9_too_long", "パラメタ域が長すぎます(%u)。\\n"),
    ("report_app9", "APP9: length=%u\\n"),
    ("report_not_korva", "    : 未知の形式です。KORVAフォーマットではありません。\\n"),
    ("report_korva_code", "    : KORVA code = %d\\n"),
    ("korva_text_detail", "    : %s\\n"),
    ("korva_text_short", "ＫＯＲＶＡ = %s\\n"),
    ("korva_palette_detail", "    : １６色減色パレット情報があります。\\n"),
    ("korva_palette_short", "ＫＯＲＶＡ = １６色減色パレット情報があります。\\n"),
    ("korva_pairs_detail", "    : ２５６色減色パレット情報があります。\\n"),
    ("korva_pairs_short", "ＫＯＲＶＡ = ２５６色減色パレット情報があります。\\n"),
    ("korva_color_space_detail", "    : 色空間情報があります。\\n"),
    ("korva_color_space_short", "ＫＯＲＶＡ = 色空間情報があります。\\n"),
    ("korva_no_16_detail", "    : １６色への減色が禁止されています。モノクロで表示します。\\n"),
    ("korva_no_16_short", "ＫＯＲＶＡ = １６色への減色が禁止されています。モノクロで表示します。\\n"),
    ("korva_no_256_detail", "    : ２５６色への減色が禁止されています。モノクロで表示します。\\n"),
    ("korva_no_256_short", "ＫＯＲＶＡ = ２５６色への減色が禁止されています。モノクロで表示します。\\n"),
    ("korva_unknown_code", "    : 未知のKORVA codeです。"),
    ("korva_pairs_refused_detail", "    : ＶＲＡＭ切換方式では扱えません。\\n"),
    ("korva_pairs_refused_short", "ＫＯＲＶＡ = ＶＲＡＭ切換方式では扱えません。\\n"),
    ("report_hint_palette_entry", "    : %2d = (%2d,%2d,%2d)\\n"),
    ("report_com", "COM : length=%u\\n"),
    ("report_com_text", "    : %s\\n"),
    ("comment_line", "コメント域 = %s\\n"),
    # entropy-coded data
    ("marker_in_data", "データ中にマーカー(%X)が現れました。\\n"),
    ("unexpected_marker_in_data", "データ中に予期しないマーカー(%X)が現れました。\\n"),
    ("report_restart", "RST%d: "),
    # scan drivers
    ("unknown_color_space", "色空間が未知なので表示できません。\\n"),
    ("out_of_memory", "メモリーが足りません。\\n"),
    ("non_interleave_unsupported", "Non-interleave はサポートしていません。\\n"),
    # pseudo colours
    ("report_pseudo_colors", "疑似%dパレットを使用します。\\n"),
    # palette optimiser
    ("prescan_start", "パレット情報がありませんので、画像をプレスキャンします。\\n"),
    ("optimize_start", "アナログパレットを最適化します。\\n"),
    ("report_classes_1", "4096色中%d色使用。うち対象%d色、"),
    ("report_classes_2", "多頻度%d色、主構成%d色。\\n"),
    ("too_many_colors", "このデータはパスなの。\\n"),
    ("report_palette_entry", "Palette %2d = (%3d,%3d,%3d)\\n"),
    # palette search (--search)
    ("search_start", "画面の見え方に合わせてパレットを探索します。\\n"),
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


def main() -> None:
    root = pathlib.Path(__file__).resolve().parent.parent
    lines = [
        "// Every text the viewer prints, as the Shift-JIS bytes it sends.",
        "// Generated by tools/gen_messages.py from its table; edit the table, not",
        "// this file. The readable text stands in the comment above each entry.",
        "#pragma once",
        "",
        "namespace taviren::msg {",
        "",
    ]
    for name, text in MESSAGES:
        lines.append(f"// {text}")
        lines.append(f"inline constexpr const char {name}[] = {c_bytes(text)};")
    lines += [
        "",
        "// Name and readable (UTF-8) text of every entry, in table order, so that",
        "// tests can check each byte string against its Japanese text.",
        "struct MessageText {",
        "  const char* name;",
        "  const char* sjis;",
        "  const char* utf8;",
        "};",
        "",
        "inline constexpr MessageText all_messages[] = {",
    ]
    for name, text in MESSAGES:
        lines.append(f'    {{"{name}", {name}, "{text}"}},')
    lines += ["};", "", "}  // namespace taviren::msg", ""]
    (root / "src/common/messages.h").write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
