export function App() {
  return (
    <main className="ql-app">
      <h1 className="ql-app__title">Quillora</h1>
    </main>
  );
}
