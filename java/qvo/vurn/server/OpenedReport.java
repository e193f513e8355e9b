package qvo.vurn.server;

import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.Map;

/**
 * A report as it opened: its status and, as far as they opened, its fields
 * in report order, the pairs of field 50 and the host record. Values are the
 * station's bytes exactly as it sent them (texts in its ANSI code page);
 * {@link #toJson} decodes them for display.
 */
public final class OpenedReport {
    /** The name {@link #field()} gives a text that does not start with "3|". */
    static final String REPORT_PREFIX = "report_prefix";
    private static final String HOST_RECORD = "host_record.";

    OpenStatus status = OpenStatus.NOT_A_REPORT;
    byte[] field = new byte[0];
    // Sized for every field of a report without growing.
    final FieldMap fields = new FieldMap(16);
    final FieldMap request = new FieldMap(4);
    final FieldMap hostRecord = new FieldMap(13);
    boolean timeChecksumOk;
    boolean pathChecksumOk;

    /** An empty result: {@link OpenStatus#NOT_A_REPORT}, nothing opened. */
    public OpenedReport() {
    }

    /**
     * What became of the report.
     *
     * @return its status; programs switch on it
     */
    public OpenStatus status() {
        return status;
    }

    /**
     * Whether the report and its host record opened, in form, with both checks holding.
     *
     * @return true exactly for {@link OpenStatus#OPENED}
     */
    public boolean ok() {
        return status == OpenStatus.OPENED;
    }

    /**
     * With {@link OpenStatus#FIELD_NOT_IN_FORM}, which field: a report field
     * by its key as it stands, cut to 8 bytes ("56", "50", or the bytes of an
     * unknown key, each as one character); a host-record field as
     * "host_record." and its letter ("host_record.K"); "report_prefix" when
     * the text does not start with "3|". The opener's own names are longer
     * than 8 bytes, so no key can pass for them.
     *
     * @return the field's name, its bytes read as ISO-8859-1; empty with any other status
     */
    public String field() {
        return new String(field, StandardCharsets.ISO_8859_1);
    }

    /**
     * The report's fields.
     *
     * @return key to value bytes, in report order, "50" and "60" as they
     *     stand; empty unless the whole report is in form (every status from
     *     {@link OpenStatus#HOST_RECORD_MISSING} on, and OPENED)
     */
    public Map<String, byte[]> fields() {
        return Collections.unmodifiableMap(fields);
    }

    /**
     * The pairs of field 50.
     *
     * @return "6", "7", "8" (when the first text was not empty) and "32" to
     *     their value bytes; empty when the report has no field 50
     */
    public Map<String, byte[]> request() {
        return Collections.unmodifiableMap(request);
    }

    /**
     * The host record.
     *
     * @return "A" to "M" to their value bytes, when the host record opened
     *     and is in form (OPENED and CHECK_FAILED); else empty
     */
    public Map<String, byte[]> hostRecord() {
        return Collections.unmodifiableMap(hostRecord);
    }

    /**
     * Whether H is the signed checksum of G.
     *
     * @return the check's result; false when the host record did not open
     */
    public boolean timeChecksumOk() {
        return timeChecksumOk;
    }

    /**
     * Whether L is the signed checksum of K.
     *
     * @return the check's result; false when the host record did not open
     */
    public boolean pathChecksumOk() {
        return pathChecksumOk;
    }

    /**
     * Bytes from outside in a diagnostic: printable ASCII as it stands,
     * every other byte and the backslash as \xNN, so that no control
     * sequence, line end or code-page byte reaches a terminal or a log.
     */
    static String quoted(byte[] bytes) {
        StringBuilder out = new StringBuilder(bytes.length);
        for (byte b : bytes) {
            int c = b & 0xFF;
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                out.append((char) c);
            } else {
                out.append("\\x").append("0123456789abcdef".charAt(c >> 4)).append("0123456789abcdef".charAt(c & 15));
            }
        }
        return out.toString();
    }

    /**
     * One line saying what the status means for this report, in printable
     * ASCII: a key's bytes outside it, and a backslash, are written \xNN.
     *
     * @return the message, the same as the C++ opener's
     */
    public String message() {
        String f = field();
        switch (status) {
            case OPENED:
                return "the report and its host record opened and both checks hold";
            case TOO_LARGE:
                return "the input is larger than the size limit";
            case NOT_A_REPORT:
                return "not a report under these settings: it does not decode or its marker does not match";
            case TRUNCATED:
                return "the report is cut short: its sealed text has no terminating NUL";
            case FIELD_NOT_IN_FORM:
                if (f.equals(REPORT_PREFIX)) return "the report does not start with its prefix 3|";
                if (f.length() == HOST_RECORD.length() + 1 && f.startsWith(HOST_RECORD)) {
                    return "host record field " + f.substring(HOST_RECORD.length()) + " is not in its form";
                }
                return "field " + quoted(field) + " is not in its form";
            case HOST_RECORD_MISSING:
                return "the report has no host record (field 60)";
            case HOST_RECORD_DOES_NOT_OPEN:
                return "the host record (field 60) does not open under the host key";
            default:
                if (!timeChecksumOk && !pathChecksumOk) {
                    return "H is not the checksum of G, and L is not the checksum of K";
                }
                return timeChecksumOk ? "L is not the checksum of K" : "H is not the checksum of G";
        }
    }

    /**
     * The Java charset of a Windows ANSI code page this opener can show.
     *
     * @param page the code page: 874, 1250 to 1258
     * @return its charset, or null for any other page
     */
    public static Charset codePage(int page) {
        switch (page) {
            case 874: return Charset.forName("x-windows-874");
            case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
                return Charset.forName("windows-" + page);
            default: return null;
        }
    }

    private static final Map<Integer, byte[][]> TABLES = new java.util.concurrent.ConcurrentHashMap<>();

    /**
     * The UTF-8 bytes of each byte 0x80 to 0xFF in a code page (1252 for one
     * it cannot show); bytes the page leaves undefined become U+FFFD. The
     * pages are single-byte, so a text decodes byte by byte.
     */
    static byte[][] codePageTable(int page) {
        Charset charset = codePage(page);
        int known = charset == null ? 1252 : page;
        return TABLES.computeIfAbsent(known, p -> {
            Charset cs = codePage(p);
            byte[][] t = new byte[128][];
            for (int b = 0x80; b <= 0xFF; ++b) {
                t[b - 0x80] = new String(new byte[] {(byte) b}, cs).getBytes(StandardCharsets.UTF_8);
            }
            return t;
        });
    }

    private static void object(JsonSink out, FieldMap map) {
        out.put('{');
        for (int i = 0; i < map.size(); ++i) {
            if (i > 0) out.put(',');
            // Keys are the report's own field names, in their forms: plain text.
            out.put('"');
            out.ascii(map.keyAt(i));
            out.ascii("\":");
            out.value(map.valueAt(i), out.hex);
        }
        out.put('}');
    }

    /** Appends the JSON object of {@link #toJson} to the sink. */
    void writeJson(JsonSink out) {
        out.ascii("{\"status\":\"");
        out.ascii(status.jsonName());
        out.put('"');
        if (!ok()) {
            out.ascii(",\"error\":");
            out.value(message().getBytes(StandardCharsets.US_ASCII), out.hex);
        }
        if (status == OpenStatus.FIELD_NOT_IN_FORM) {
            out.ascii(",\"field\":");
            out.value(field, out.hex);
        }
        out.ascii(",\"fields\":");
        object(out, fields);
        out.ascii(",\"request\":");
        object(out, request);
        out.ascii(",\"host_record\":");
        if (hostRecord.isEmpty()) {
            out.ascii("null,\"checks\":null}");
            return;
        }
        object(out, hostRecord);
        out.ascii(",\"checks\":{\"H_is_checksum_of_G\":");
        out.ascii(Boolean.toString(timeChecksumOk));
        out.ascii(",\"L_is_checksum_of_K\":");
        out.ascii(Boolean.toString(pathChecksumOk));
        out.ascii("}}");
    }

    /**
     * The object {@code vurn open} prints, on one line: "status", "error"
     * (unless opened), "field" (with FIELD_NOT_IN_FORM), "fields",
     * "request", "host_record" and "checks" (null unless the host record
     * opened). No key or setting ever appears in it.
     *
     * @param codePage the stations' ANSI code page, which values are decoded
     *     from: 874, 1250 to 1258 (another gives 1252)
     * @param bytes every value, the field and the error as lower-case hex of
     *     their bytes instead
     * @return the JSON text
     */
    public String toJson(int codePage, boolean bytes) {
        JsonSink sink = new JsonSink(codePageTable(codePage), bytes);
        writeJson(sink);
        return new String(sink.bytes, 0, sink.length, StandardCharsets.UTF_8);
    }
}
