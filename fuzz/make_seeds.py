#!/usr/bin/env python3
"""Writes the seed corpus of the frame targets: for every message id, frames whose bodies a decoder can begin to read.

An input is a mode byte, then records of an id, a body length and the body (see fuzz/client_harness.h). The seeds
are mode 0xFC: framed, in blocks of 256 bytes, not cut.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BROKER = 12


def record(frame_id, body):
    assert len(body) < 256
    return bytes([frame_id, len(body)]) + body


def write(target, name, records):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as file:
        file.write(bytes([0xFC]) + b"".join(records))


def clock():
    return struct.pack("<d", 45000.5)


def broker_state(state, version):
    return record(4, struct.pack("<BqBB", 0, BROKER, state, version))


# Krovan: every outer id with bodies of zeros and of ones, and every inner type of the broker channel and of each
# sub-protocol behind a broker that has said it is up.
for frame_id in range(0, 28):
    write("krovan_frames", f"id_{frame_id:02}", [record(frame_id, bytes(n)) for n in (0, 1, 8, 24)] +
          [record(frame_id, b"\x01" * 40), record(0, clock())])
for frame_id in (5, 6, 7, 11, 12, 13, 14, 15, 19, 20, 21):
    inner = [record(frame_id, struct.pack("<HB", BROKER, t) + bytes(20)) for t in range(0, 128)]
    write("krovan_frames", f"inner_{frame_id:02}", [broker_state(1, 9)] + inner)

# Info: every id.
for frame_id in range(0, 40):
    write("info_frames", f"id_{frame_id:02}", [record(frame_id, bytes(n)) for n in (0, 1, 8, 24)] +
          [record(frame_id, b"\x01" * 40), record(0, clock())])

# Info: every sub-type of the notification centre, with room for its fixed fields.
write("info_frames", "notification_center",
      [record(22, bytes([t]) + bytes(n)) for t in (1, 6, 7, 8, 11, 12, 13, 15) for n in (0, 24, 60)] +
      [record(22, bytes([13]) + struct.pack("<qBqH", 1, 1, 2, 3) + bytes(40)), record(0, clock())])

# Info: every sub-type of the trading room, with room for its fixed fields, and the entries, chunks and blocks that
# its handlers walk: a search entry whose size would not move the walk on, a signal cut inside a character, and a
# STUN list in two compressed parts.
write("info_frames", "trading_room",
      [record(21, bytes([t]) + bytes(n)) for t in range(1, 30) for n in (0, 24, 60)] +
      [record(21, bytes([5, 1]) + struct.pack("<qH", -1, 0) + bytes(20)),
       record(21, bytes([5, 1]) + struct.pack("<qH", -1, 12) + struct.pack("<H", 1) + b"x" + struct.pack("<qBB", 3, 0, 1)),
       record(21, bytes([20]) + struct.pack("<qqH", 1, 2, 3) + "é".encode() + b"\xc3" + bytes([0])),
       record(21, bytes([20]) + struct.pack("<qqH", 1, 2, 1) + b"\xa9" + bytes([1])),
       record(21, bytes([21]) + struct.pack("<i", len(zlib.compress(b"stun:a"))) + zlib.compress(b"stun:a") + bytes([0])),
       record(21, bytes([21]) + struct.pack("<i", 0) + bytes([1])),
       record(21, bytes([15]) + struct.pack("<qBqqq", 1, 2, 70, 9, 10) + struct.pack("<H", 1) + b"p" + bytes([0]) +
              struct.pack("<H", 8) + bytes([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]) + bytes([1])),
       record(0, clock())])

# Info: every sub-type of the news, with a history item whose headline counts UTF-16 units, and of the profiles, with
# a file in two chunks and one that passes its announced size.
news_item = (bytes([3, 4]) + struct.pack("<H", 1) + b"a" + struct.pack("<H", 1) + b"p" + bytes([0, 1, 1]) +
             struct.pack("<H", 2) + "éa".encode("utf-16-le") + struct.pack("<HH", 1, 4) + b"PETR" +
             struct.pack("<dd", 1, 2) + bytes([1]) + struct.pack("<H", 0) + bytes([1]) + bytes(7) + bytes([1]))
profile_get = lambda total, chunk, last: (bytes([1]) + struct.pack("<HHH", 3, 1, 1) + b"d" + struct.pack("<qBdiH", 7, 2, 1, total, len(chunk)) +
                                          chunk + bytes([last]) + struct.pack("<H", 0) + bytes([0, 1, 0]))
write("info_frames", "news_profiles",
      [record(18, bytes([t]) + bytes(n)) for t in range(0, 4) for n in (0, 24, 60)] +
      [record(18, bytes([1, 0]) + struct.pack("<qBH", 1, 2, 1) + news_item + bytes([1])),
       record(19, profile_get(6, b"abc", 0)), record(19, profile_get(6, b"def", 1)),
       record(19, profile_get(2, b"abc", 1)), record(19, profile_get(-1, b"", 1))] +
      [record(19, bytes([t]) + bytes(n)) for t in range(1, 6) for n in (0, 24)] + [record(0, clock())])

# Info: every message of the Lirael data service, sent on its own (id -1) or naming no request (id 0), with room for
# its fixed fields, and the answers whose nested sizes and counts its reader walks: an insider history with an item and
# a move, an alarm that fires, an ARRG answer whose quarter record is longer than the fields it knows, and an icon
# piece that claims more bytes than it holds.
def lirael(request_id, message, fields=b""):
    return record(25, struct.pack("<iB", request_id, message) + fields)


def sized(body):
    return struct.pack("<H", len(body) + 2) + body


def text16(data):
    return struct.pack("<H", len(data)) + data


insider_move = sized(bytes([3]) + text16(b"ON") + text16(b"D") + text16(b"C") + struct.pack("<i", 3) + text16(b"B") +
                     bytes([0]) + struct.pack("<i", 100) + struct.pack("<4d", 1, 2, 3, 4))
insider_item = sized(struct.pack("<dB", 45000, 5) + text16(b"Ana") + text16(b"1") + text16(b"Q") +
                     struct.pack("<H", 1) + insider_move)
write("info_frames", "lirael",
      [lirael(i, t, bytes(n)) for i in (-1, 0) for t in range(0, 23) for n in (0, 24, 60)] +
      [lirael(-1, 17, bytes([1, 1]) + text16(b"PETR4") + bytes([66, 0]) + struct.pack("<H", 1) + insider_item),
       lirael(-1, 22, bytes([0]) + struct.pack("<q", 9) + text16(b"alarm")),
       lirael(0, 12, bytes([0, 1]) + text16(b"PETR4") + bytes([1, 56]) + struct.pack("<6d", 45000, 1, 2, 3, 4, 45001) +
              bytes(8) + bytes([0])),
       lirael(0, 6, bytes([0]) + struct.pack("<i", 5000) + bytes(10)),
       record(17, bytes([7, 5])), record(0, clock())])

# Info: every sub-type of the strategy store, with a search entry without its optional fields, a media packet whose
# chunk passes the frame, and a gallery item.
store_entry = (struct.pack("<Hqqq", 80, 5, 6, 7) + struct.pack("<H", 5) + b"Alpha" + struct.pack("<H", 2) + b"P1" +
               struct.pack("<H", 0) + bytes(6) + bytes([1, 0]) + struct.pack("<dddBIi", 1, 2, 3, 4, 5, 6))
write("info_frames", "strategy_store",
      [record(31, bytes([t, 0]) + bytes(n)) for t in (1, 2, 3, 4, 5, 6, 7, 8, 14) for n in (0, 24, 60)] +
      [record(31, bytes([6, 0]) + struct.pack("<qBH", 1, 1, 1) + store_entry),
       record(31, bytes([4, 1]) + struct.pack("<qqBBq", 1, 2, 1, 0, 6) + struct.pack("<H", 4) + b"../x" +
              struct.pack("<H", 3) + b"abc" + bytes([1])),
       record(31, bytes([4, 1]) + struct.pack("<qqBBq", 1, 2, 1, 0, 6) + struct.pack("<H", 0) + struct.pack("<H", 900)),
       record(31, bytes([8, 0, 1]) + struct.pack("<qqH", 1, 2, 1) + struct.pack("<H", 8) + struct.pack("<H", 1) + b"a" +
              struct.pack("<H", 1) + b"u"),
       record(0, clock())])

# Info: every message of the assistant at its version, and answers in several packets whose kind an earlier packet
# set: actions with parameters, and code items that continue the last one.
def assistant_head(request_id, details, last):
    return bytes([0, 7]) + struct.pack("<qi", request_id, 5) + bytes([2]) + b"s1" + bytes([details, last]) + \
        struct.pack("<H", 1) + b"A"


assistant_param = struct.pack("<HH", 2 + 2 + 3 + 2, 1) + bytes([1]) + struct.pack("<H", 0) + bytes(2)
assistant_action = bytes([12, 2]) + bytes([255]) + bytes([1]) + b"x" + struct.pack("<H", 1) + assistant_param + \
    struct.pack("<H", 0)
write("info_frames", "velmar_ai",
      [record(46, bytes([t, v]) + bytes(n)) for t in (0, 1, 2, 3, 4, 6, 8, 9, 12) for v in (0, 1, 2, 7)
       for n in (0, 24, 60)] +
      [record(46, assistant_head(1, 1, 0) + bytes([0, 0, 1]) + struct.pack("<H", 0) + struct.pack("<H", 1) +
              struct.pack("<H", 2 + len(assistant_action)) + assistant_action),
       record(46, assistant_head(1, 0, 1) + struct.pack("<H", 0)),
       record(46, assistant_head(2, 1, 0) + bytes([3, 0, 5]) + struct.pack("<HB", 1, 0) + struct.pack("<HBH", 6, 1, 1) +
              b"B"),
       record(46, assistant_head(2, 0, 1) + struct.pack("<HB", 1, 1) + struct.pack("<HBH", 6, 2, 1) + b"C"),
       record(46, bytes([9, 2, 2]) + b"s1" + bytes([1, 1]) + struct.pack("<i", 1) + struct.pack("<iiBB", 1, -2, 1, 1) +
              struct.pack("<d", 45000.5) + bytes([0, 0, 0]) + struct.pack("<H", 0) + struct.pack("<HH", 0, 0) +
              struct.pack("<i", 0) + struct.pack("<HB", 0, 0) + struct.pack("<iBB", 0, 1, 0)),
       record(0, clock())])

# Zephel: every id; the harness gives each the length field that its id calls for.
for frame_id in range(0, 120):
    write("zephel_frames", f"id_{frame_id:03}", [record(frame_id, bytes(n)) for n in (0, 1, 8, 24)] +
          [record(frame_id, b"\x01" * 40), record(3, clock())])


# The file formats: a format byte (see fuzz/targets/file_formats.cpp), then a small file of that format.
def write_file(name, fmt, content):
    folder = os.path.join(HERE, "corpus", "file_formats")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as file:
        file.write(bytes([fmt]) + content)


def ansi16(text):
    return struct.pack("<H", len(text)) + text.encode("latin-1")


def utf16_7bit(text):
    data = text.encode("utf-16-le")
    assert len(data) < 128
    return bytes([len(data)]) + data


section = utf16_7bit("PETR4") + utf16_7bit("Bovespa")
write_file("sections", 0, struct.pack("<i", len(section)) + section + struct.pack("<i", -1) + utf16_7bit("X"))
trade = (ansi16("12345") + ansi16("CL1") + ansi16("PETR4:B") + struct.pack("<d", 46000.5) + struct.pack("<q", 100) +
         struct.pack("<d", 30.25) + bytes([1]) + struct.pack("<q", 0) + bytes([0]) + struct.pack("<d", 0.5))
for version in (1, 2, 3, 4):
    write_file(f"trades_v{version}", 1, struct.pack("<ii", version, 2) + trade + trade)
order = bytes([5]) + b"\x01" * 60 + bytes(60)
block_record = bytes([2]) + struct.pack("<H", len(order) + 5) + bytes([0]) + order + bytes([3])
execution = bytes([2]) + struct.pack("<H", 30 + 5) + bytes([3]) + bytes(30) + bytes([3])
write_file("order_blocks", 2, bytes(4) + struct.pack("<i", 6) + b"Holder" + block_record + execution +
           bytes([2, 5, 0, 1, 3]))
for version in range(0, 12, 3):
    write_file(f"order_record_v{version}", 3, bytes([version]) + ansi16("CL1") + bytes(120) + b"\x01" * 40)
for version in (1, 2, 3):
    sub = ansi16("SUB1") + ansi16("Holder") + bytes([1]) + struct.pack("<i", 7) + bytes([1])
    write_file(f"sub_accounts_v{version}", 4, bytes([version]) + struct.pack("<i", 2) + sub + sub)
for version in (11, 12, 19, 20):
    payload = bytes([version]) + ansi16("PETR4") + bytes(80) + b"\x01" * 40
    write_file(f"ticker_info_v{version}", 5, bytes([2]) + struct.pack("<i", len(payload) + 6) + payload + bytes([3]))
leg = struct.pack("<i", 8) + b"\x01" * 4 + bytes(4)
for version in (1, 2, 3):
    name = utf16_7bit("OCO") if version == 3 else ansi16("OCO")
    definition = name + struct.pack("<i", 2) + leg + leg + struct.pack("<i", 1) + leg
    write_file(f"strategies_v{version}", 6, bytes([version]) + struct.pack("<H", 2) + definition + definition)
for version in (1, 2, 3, 4):
    stop = ansi16("Stop") + bytes(24) + b"\x01" * 8
    write_file(f"stops_v{version}", 7, bytes([version]) + struct.pack("<H", 2) + stop + stop)


# The holidays and the market hours: text files as the library stores them, behind a byte-order mark, and one of each
# in UTF-16 and in Windows-1252, the other encodings that the reader knows.
def text_file(lines, encoding="utf-8-sig"):
    mark = b"\xfe\xff" if encoding == "utf-16-be" else b""
    return mark + "\r\n".join(lines).encode(encoding) + (b"\r\n" if encoding == "utf-8-sig" else b"")


holidays = ["//01/06/2026 00:00:00.000", "// Bolsa:Data:Abertura:Fechamento:Descrição",
            "66:202601010000000:0:0:Confraternização Universal", "66:202601250000000:0:0:Aniversário de São Paulo",
            "66:202612240000000:202612241000000:202612241300000:Véspera de Natal", "70:202607090000000:0:0:Revolução",
            "78:202607030000000:202607030930000:202607031300000"]
write_file("holidays", 8, text_file(holidays))
write_file("holidays_utf16", 8, text_file(holidays[:4], "utf-16"))
write_file("holidays_1252", 8, text_file(holidays[:4], "cp1252"))
hours = ["//01/06/2026 00:00:00.000", "01/01/2020,31,10:00,17:00,0,17:30,30,1,B,*",
         "01/01/2020,0,09:00,18:25,0,18:30,0,0,B,WIN*", "15/03/2024,62,23:00,01:00,1,01:30,15,2,F,DOL*",
         "01/01/2020,31,10:00,16:55,0,17:00,5,1, ,PETR4"]
write_file("market_hours_v1", 9, text_file(hours))
write_file("market_hours_v1_1252", 9, text_file(hours[:3], "cp1252"))
sessions = ["//01/06/2026 00:00:00.000,2", "// início,fim,padrão,dia,sessões,tipo,de,até",
            "01/01/2020,0,*,1,2,0,10:00,17:00,1,17:30,18:00,2,1,0,10:00,17:00,3,1,0,10:00,17:00,"
            "4,1,0,10:00,17:00,5,3,2,09:45,10:00,0,10:00,16:55,1,17:00,17:30",
            "01/01/2024,31/12/2026,WIN*,1,1,0,09:00,18:25,2,1,0,09:00,18:25,0", "0,0,DOL*,7,1,0,23:00,23:59"]
write_file("market_hours_v2", 10, text_file(sessions))
write_file("market_hours_v2_utf16", 10, text_file(sessions[:3], "utf-16-be"))

# A notification history: layout 3 with one record, and the same record under layouts 0 and 7.
def utf8_7bit(text):
    data = text.encode("utf-8")
    return bytes([len(data)]) + data


def notification(version):
    record_bytes = struct.pack("<qqd", 4, 9, 45000.5) + utf8_7bit("text") + utf8_7bit("title") + \
        struct.pack("<ddB", 45000.5, 0, 1) + utf8_7bit("a.pdf") + struct.pack("<q", 3) + utf8_7bit("") + utf8_7bit("")
    if version in (1, 2, 3):
        record_bytes += b"\x01"
    if version in (2, 3):
        record_bytes += b"\x00"
    if version == 3:
        record_bytes += utf8_7bit("https://x.com") + utf8_7bit("x")
    return bytes([version]) + struct.pack("<i", 1) + record_bytes


for version in (0, 3, 7):
    write_file(f"notification_history_v{version}", 11, notification(version))


# A chat history: one message of each layout, and an unknown version.
def chat_history(version):
    message = struct.pack("<qqqd", 4, -7, 9, 45000.5) + utf8_7bit("a *b* [x](https://x.com) site.com") + \
        bytes([1, 0, 0]) + utf8_7bit("") + struct.pack("<q", 0)
    if version in (1, 2, 3):
        message += utf8_7bit("")
    message += utf8_7bit("") + struct.pack("<9i", *range(9))
    if version == 3:
        message += b"\x02"
    if version in (2, 3):
        message += b"\x01"
    return bytes([version]) + struct.pack("<i", 1) + message


for version in (0, 1, 2, 3, 9):
    write_file(f"chat_history_v{version}", 12, chat_history(version))

write_file("update_manifest", 13, b'{"version": 1, "providers": [{"url": "a.test/", "weight": 0.7}, '
           b'{"url": "b.test/", "weight": 0.3}, {"url": "c.test/", "weight": 0.0}]}')


# A PCM sound with a chunk of its own before its format, padded to an even size.
def wav():
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 22050, 88200, 4, 16)
    body = b"WAVE" + b"LIST" + struct.pack("<I", 3) + b"abc\0" + fmt + b"data" + struct.pack("<I", 8) + bytes(8)
    return b"RIFF" + struct.pack("<I", len(body)) + body


write_file("wav_pcm", 15, wav())


# A day's pop-ups, each record with the fields of its version.
def popup(version):
    record = bytes([1]) + utf16_7bit("Alarm") + utf16_7bit("PETR4 above 30") + utf16_7bit("")
    record += struct.pack("<di", 45300.5, 255)
    if version >= 1:
        record += struct.pack("<q", 1234567) + utf16_7bit("strategy") + utf16_7bit("") + utf16_7bit("sender")
    if version >= 4:
        record += utf16_7bit("PETR4") + utf16_7bit("buy")
    return struct.pack("<i", version) + record * (2 if version >= 4 else 1)


for version in (1, 4):
    write_file(f"popup_history_v{version}", 16, popup(version))
