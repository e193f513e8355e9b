package qvo.vurn;

/**
 * The station identification library for Java hosts.
 *
 * <p>Each method returns the sealed, single-line station report (printable
 * ASCII), or an empty string when there was nothing to report. A null
 * argument counts as an empty string. Calls from several threads are
 * serialised by the library. When the VM cannot hand over an argument's
 * characters (it is out of memory), the method makes no report and the VM's
 * error ({@code OutOfMemoryError}) is thrown instead.
 *
 * <p>The native library is loaded by name: {@code vurnmsb_library.dll} on
 * Windows, {@code libvurnmsb_library.so} on Linux, from
 * {@code java.library.path}.
 */
public class VURNMSB {
    static {
        System.loadLibrary("vurnmsb_library");
    }

    /** The station report alone. */
    public static native String IdentificaEstacao();

    /** The station report with request fields derived from five texts. */
    public static native String PegaSolicitacao(String a1, String a2, String a3, String a4, String a5);

    /** The station report with request fields derived from three texts. */
    public static native String PegaConfirmacao(String a1, String a2, String a3);
}
