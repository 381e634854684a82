// A label with its mnemonic letter marked (underlined only where the menu
// was opened from the keyboard).
export function MenuLabel({ label, index }: { label: string; index: number }) {
  if (index < 0 || index >= label.length) return <>{label}</>;
  return (
    <>
      {label.slice(0, index)}
      <span className="ql-mnemonic">{label[index]}</span>
      {label.slice(index + 1)}
    </>
  );
}
