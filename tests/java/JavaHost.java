import qvo.vurn.VURNMSB;

// Calls the three native methods as a Java host does and prints each result
// on its own line, for the checker to open.
public class JavaHost {
    public static void main(String[] args) {
        System.out.println(VURNMSB.IdentificaEstacao());
        System.out.println(VURNMSB.PegaSolicitacao("1234", "5", "", "678", "9"));
        System.out.println(VURNMSB.PegaConfirmacao("a", "", ""));
        System.out.println(VURNMSB.PegaSolicitacao(null, null, "a", null, null));
    }
}
